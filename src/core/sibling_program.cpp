/*
 * Works out from a program's own path where another one should lie, first as plain strings, then
 * against the file system. Both lookups take their candidates from SiblingPlaces, whose order
 * decides which file wins.
 */
#include "core/sibling_program.h"

#include "platform/paths.h"

namespace ledgerix {

std::vector<std::string> SiblingPlaces(const std::string& self, const std::string& name) {
    const std::string folder = ParentOf(self);
    std::vector<std::string> places{folder + '/' + name};
    // The build tree: <build>/src/ledgerix and <build>/tools/<tool>/<tool>.
    const std::string above = ParentOf(folder);
    if (folder.ends_with("/src")) places.push_back(above + "/tools/" + name + '/' + name);
    // From /b/tools/x/x, `above` is /b/tools, so the service is sought in /b/src and a tool y at
    // /b/tools/y/y.
    if (ParentOf(above).size() < above.size() && above.ends_with("/tools")) {
        places.push_back(ParentOf(above) + "/src/" + name);
        places.push_back(above + '/' + name + '/' + name);
    }
    return places;
}

std::string FindSiblingProgram(const std::string& self, const std::string& name,
                               const FileSystem& files) {
    for (const std::string& place : SiblingPlaces(self, name)) {
        if (files.IsRegularFile(place)) return place;
    }
    return {};
}

std::string SiblingProgramPath(const std::string& self, const std::string& name,
                               const FileSystem& files) {
    const std::string found = FindSiblingProgram(self, name, files);
    if (!found.empty()) return found;
    const std::vector<std::string> places = SiblingPlaces(self, name);
    const std::string built = name == "ledgerix" ? "/src/" + name : "/tools/" + name + '/' + name;
    // Starts at 1 because place 0 is the one beside `self`. The suffix test matters from a tool's
    // folder, where place 1 is under src even when a tool is wanted.
    for (std::size_t i = 1; i < places.size(); ++i) {
        if (places[i].ends_with(built)) return places[i];
    }
    return places.front();
}

}  // namespace ledgerix

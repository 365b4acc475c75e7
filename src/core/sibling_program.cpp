/*
 * Builds the list of paths where a sibling program may be, from the shape of the caller's own
 * path, and picks the first that is a regular file.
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
    // From /b/tools/one/one, looking for two, this adds /b/src/two and then /b/tools/two/two. The
    // size test requires that `above` still has a shorter parent.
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

}  // namespace ledgerix

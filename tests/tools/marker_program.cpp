// A stand-in program for shortcut tests: leaves a marker file telling how it was started.
// The marker is $LEDGERIX_TEST_MARKER_DIR/<first argument, "/" turned to "_">; it holds the
// arguments one per line, then "session=own" when the program leads a session of its own and
// "stdin=null" when its stdin is /dev/null. It is written under another name and renamed, so
// that whoever sees it sees all of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* dir = std::getenv("LEDGERIX_TEST_MARKER_DIR");
    if (!dir) return 2;
    std::string name = argc > 1 ? argv[1] : "none";
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    std::string content;
    for (int i = 0; i < argc; ++i) content += std::string(argv[i]) + "\n";
    content += ::getsid(0) == ::getpid() ? "session=own\n" : "session=inherited\n";
    struct stat in {};
    struct stat null {};
    const bool stdinIsNull = ::fstat(0, &in) == 0 && ::stat("/dev/null", &null) == 0 &&
                             in.st_rdev == null.st_rdev && S_ISCHR(in.st_mode);
    content += stdinIsNull ? "stdin=null\n" : "stdin=other\n";

    const std::string final = std::string(dir) + "/" + name;
    const std::string temp = final + ".partial";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return 3;
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
    return std::rename(temp.c_str(), final.c_str()) == 0 ? 0 : 4;
}

#pragma once

// Files, folders and child processes for the hive and store tests.

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace ledgerix::testing {

// A fresh folder, removed with everything in it at the end.
class TempFolder {
  public:
    // In memory (/dev/shm) where there is one: the tests are about files and locks, and
    // there they need not wait for the disk at every commit. Else in TMPDIR or /tmp.
    TempFolder() {
        std::string base;
        if (access("/dev/shm", W_OK) == 0) base = "/dev/shm";
        if (base.empty()) {
            const char* tmp = std::getenv("TMPDIR");
            base = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
        }
        std::string pattern = base + "/ledgerix-hive-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        // Give back what a test took away, so everything can be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored)) chmod(it->path().c_str(), 0700);
        }
        chmod(path_.c_str(), 0700);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

inline bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

inline mode_t Mode(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

inline std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Sets an environment variable for the life of the object (none: unset).
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// What a child process reports: its text, or why there is none.
struct ChildReport {
    bool finished = false;  // exited normally with status 0
    bool skipped = false;   // could not take the asked identity
    std::string text;
};

// Children that run a piece of a test and report what they found as text ("" when all is
// well). With `unprivileged`, a child run by root gives up root first (to user and group
// 65534), so that permission bits hold for it. Start() launches; the children wait at a
// gate until Release(), so that several of them begin together.
class Children {
  public:
    Children() {
        if (pipe(gate_) != 0) gate_[0] = gate_[1] = -1;
    }
    ~Children() {
        Release();
        for (auto& child : children_) {
            if (child.pid > 0) waitpid(child.pid, nullptr, 0);
            if (child.out >= 0) close(child.out);
        }
        if (gate_[0] >= 0) close(gate_[0]);
    }
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;

    void Start(const std::function<std::string()>& work, bool unprivileged = false) {
        int out[2];
        if (pipe(out) != 0) return;
        const pid_t pid = fork();
        if (pid == 0) {
            close(out[0]);
            if (gate_[1] >= 0) close(gate_[1]);
            char ignored;
            if (gate_[0] >= 0) (void)!read(gate_[0], &ignored, 1);
            int status = 0;
            std::string text;
            if (unprivileged && getuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
                status = kSkipped;
            } else {
                text = work();
            }
            for (std::size_t done = 0; done < text.size();) {
                const ssize_t n = write(out[1], text.data() + done, text.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            _exit(status);
        }
        close(out[1]);
        children_.push_back({pid, pid > 0 ? out[0] : -1});
        if (pid <= 0) close(out[0]);
    }

    void Release() {
        if (gate_[1] >= 0) close(gate_[1]);
        gate_[1] = -1;
    }

    // Releases the children and waits for all of them.
    std::vector<ChildReport> Wait() {
        Release();
        std::vector<ChildReport> reports;
        for (auto& child : children_) {
            ChildReport report;
            char buffer[4096];
            ssize_t n;
            while (child.out >= 0 && (n = read(child.out, buffer, sizeof buffer)) > 0) {
                report.text.append(buffer, static_cast<std::size_t>(n));
            }
            int status = -1;
            if (child.pid > 0 && waitpid(child.pid, &status, 0) == child.pid) {
                report.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
                report.skipped = WIFEXITED(status) && WEXITSTATUS(status) == kSkipped;
            }
            if (child.out >= 0) close(child.out);
            child = {-1, -1};
            reports.push_back(std::move(report));
        }
        children_.clear();
        return reports;
    }

  private:
    static constexpr int kSkipped = 77;
    struct Child {
        pid_t pid;
        int out;
    };
    int gate_[2] = {-1, -1};
    std::vector<Child> children_;
};

// Runs `work` in one child (see Children) and gives its report.
inline ChildReport RunInChild(const std::function<std::string()>& work, bool unprivileged = false) {
    Children children;
    children.Start(work, unprivileged);
    return children.Wait().front();
}

}  // namespace ledgerix::testing

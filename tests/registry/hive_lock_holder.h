#pragma once

// A hive held by another process, as a backup or a script's transaction holds it.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace ledgerix::testing {

// Another process that holds the hive under BEGIN EXCLUSIVE until the object ends.
class LockHolder {
  public:
    explicit LockHolder(const std::string& path) {
        int ready[2];
        // Close-on-exec: a program the test starts meanwhile must not keep the pipes open.
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release_, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release_[1]);
            sqlite3* db = nullptr;
            char ok = 'n';
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
                ok = 'y';
            }
            (void)!write(ready[1], &ok, 1);
            char ignored;
            (void)!read(release_[0], &ignored, 1);  // until the parent closes its end
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(0);
        }
        close(ready[1]);
        close(release_[0]);
        char ok = 'n';
        held_ = pid_ > 0 && read(ready[0], &ok, 1) == 1 && ok == 'y';
        close(ready[0]);
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool held() const { return held_; }
    void Release() {
        if (release_[1] >= 0) close(release_[1]);
        release_[1] = -1;
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool held_ = false;
};

}  // namespace ledgerix::testing

/*
 * Carries out the operations of ledgerix-reg on the hive, from parsed arguments to exit status.
 * RunTool parses, finds the hive path and calls Execute, which hands over to one function per
 * operation. Each of these opens the hive through OpenHive and does its work inside WithHive,
 * which turns failures caused by a lock into a busy report; changes also run inside a Transaction.
 * Reads collect their text first and put it out only once the hive is known to have been read in
 * full. Failures travel as exceptions up to RunTool, which prints them and returns 1.
 */
#include "commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <unordered_set>

#include "common/hive_open_text.h"
#include "common/version_line.h"
#include "key_path.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/file_write.h"
#include "platform/services.h"
#include "tool_error.h"
#include "value_data.h"

namespace ledgerix::regtool {

using registry::Hive;
using registry::KeyId;
using registry::Value;
using registry::ValueType;

namespace {

// The largest file import reads: far beyond any hive, small enough to hold in memory.
constexpr std::size_t kMaxImportBytes = 64 * 1024 * 1024;
// Completes a sentence that starts with the file's name or "standard input".
constexpr const char* kTooLarge =
    "is larger than 64 MiB; a registry file for the hive is never that large";

// The default value has an empty name in the hive; this is its form for output and messages only,
// never for lookups.
std::string ShownName(const std::string& name) {
    return name.empty() ? "(Default)" : name;
}

std::string ValueNotFound(const std::string& name, const std::string& path) {
    return name.empty() ? "the default value of " + FullKeyName(path) + " is not set"
                        : "value \"" + name + "\" not found in " + FullKeyName(path);
}

// Asks through the services, so the platform layer decides what counts as a regular file.
bool HiveExists(const std::string& hivePath, const Services& services) {
    return services.files->IsRegularFile(hivePath);
}

ToolError BusyHive(const std::string& hivePath) {
    return ToolError(tools::BusyHiveText(hivePath));
}

// Only a read insists here that the hive file exists already. Callers that write and need an
// existing hive must check for themselves, as Delete does. Never returns null: a failed open
// throws with the text for its status.
std::unique_ptr<Hive> OpenHive(const std::string& hivePath, Hive::Mode mode,
                               const Services& services) {
    if (mode == Hive::Mode::Read && !HiveExists(hivePath, services)) {
        throw ToolError(tools::NoHiveText(hivePath));
    }
    Hive::OpenStatus status = Hive::OpenStatus::Ok;
    auto hive = Hive::Open(hivePath, mode, &status);
    if (!hive) throw ToolError(tools::HiveOpenText(hivePath, status));
    return hive;
}

// Runs work on the hive. When a step of it gave up waiting for another program's lock, its
// failure is reported as the busy hive it is (a key "not found" may simply not have been
// read), and a read that may have missed something is not shown at all.
template <typename Work>
void WithHive(const Hive& hive, const std::string& hivePath, bool reading, Work&& work) {
    try {
        work();
    } catch (const ToolError&) {
        // By now the stack of work has unwound, so a Transaction inside it has already rolled
        // back.
        if (hive.WasBusy()) throw BusyHive(hivePath);
        throw;
    }
    // Changes skip this test, because for them reaching the end of work means that Commit
    // succeeded.
    if (reading && hive.WasBusy()) throw BusyHive(hivePath);
}

KeyId OpenExistingKey(const Hive& hive, const std::string& path) {
    const auto key = hive.OpenKey(path);
    if (!key) throw ToolError("key not found: " + FullKeyName(path));
    return *key;
}

// Several changes as one: rolled back unless Commit is reached.
class Transaction {
  public:
    explicit Transaction(Hive& hive) : hive_(hive) {
        // If Begin fails the constructor throws, the destructor does not run, and so no Rollback
        // is sent for a transaction that was never started.
        if (!hive_.Begin()) throw ToolError("the hive is busy or cannot be written");
    }
    ~Transaction() {
        // Covers both an exception on the way to Commit and a failed Commit, since done_ is set
        // only after Commit has succeeded.
        if (!done_) hive_.Rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        if (!hive_.Commit()) throw ToolError("the hive cannot be written");
        done_ = true;
    }

  private:
    // Held by reference: the hive must outlive the transaction, which the callers ensure by
    // opening it in an outer scope.
    Hive& hive_;
    bool done_ = false;
};

void PrintValue(std::ostream& out, const std::string& name, const Value& value,
                const CodePage& codePage) {
    out << "    " << ShownName(name) << "    " << TypeName(value.type) << "    "
        << FormatForQuery(value, codePage) << '\n';
}

// Visits the key and every key below it once, each before its subkeys and those in the
// hive's order. A key's path is made from its parent's, and no path is looked up again, so
// the walk costs one step per key however deep the tree; it keeps its own stack rather than
// the program's, so any depth is walked. A key met twice (a loop of parents made by hand)
// is passed over.
template <typename Visit>
void WalkTree(const Hive& hive, KeyId top, const std::string& topPath, Visit&& visit) {
    struct Pending {
        KeyId key;
        std::string path;
    };
    std::vector<Pending> stack{{top, topPath}};
    std::unordered_set<KeyId> seen;
    while (!stack.empty()) {
        // Moved out before the pop, because the pop destroys the entry and the pushes below may
        // reallocate the stack.
        Pending current = std::move(stack.back());
        stack.pop_back();
        // The mark is set on visiting and not on pushing, so a key may wait on the stack twice but
        // is visited once.
        if (!seen.insert(current.key).second) continue;
        visit(current.key, current.path);
        auto subKeys = hive.SubKeysWithIds(current.key);
        // Pushed in reverse because the last one pushed is taken first. With subkeys A and B, B is
        // pushed and then A, so A and everything below it come before B.
        for (auto sub = subKeys.rbegin(); sub != subKeys.rend(); ++sub) {
            stack.push_back({sub->second, JoinKeyPath(current.path, sub->first)});
        }
    }
}

// One key with its values, ready to be written out.
RegSection CollectSection(const Hive& hive, KeyId key, const std::string& path) {
    // The remove flag is left alone and each entry gets a value, so the section describes what to
    // create. An entry without a value would mean a deletion to Apply.
    RegSection section;
    section.path = path;
    for (auto& [name, value] : hive.Values(key)) {
        section.entries.push_back(RegEntry{std::move(name), std::move(value)});
    }
    return section;
}

void PrintKeyAndValues(const Hive& hive, KeyId key, const std::string& path, std::ostream& out,
                       const CodePage& codePage) {
    out << '\n' << FullKeyName(path) << '\n';
    for (const auto& [name, value] : hive.Values(key)) PrintValue(out, name, value, codePage);
}

// A recursive query prints each key with its values and needs no list of subkeys, as these follow
// as keys of their own. A plain one prints the values of the one key and then the full names of
// its direct subkeys, set off by a blank line if there are any.
void QueryKey(const Hive& hive, KeyId key, const std::string& path, bool recursive,
              std::ostream& out, const CodePage& codePage) {
    if (recursive) {
        WalkTree(hive, key, path, [&](KeyId at, const std::string& atPath) {
            PrintKeyAndValues(hive, at, atPath, out, codePage);
        });
        return;
    }
    PrintKeyAndValues(hive, key, path, out, codePage);
    const auto subKeys = hive.SubKeys(key);
    if (!subKeys.empty()) out << '\n';
    for (const auto& sub : subKeys) out << FullKeyName(JoinKeyPath(path, sub)) << '\n';
}

void Query(const Command& command, const std::string& hivePath, std::ostream& out,
           const Services& services) {
    const auto hive = OpenHive(hivePath, Hive::Mode::Read, services);
    // Held back until WithHive returns, so that a query which fails or meets a lock prints
    // nothing.
    std::ostringstream text;
    WithHive(*hive, hivePath, true, [&] {
        const KeyId key = OpenExistingKey(*hive, command.key);
        if (command.valueName) {
            const auto value = hive->QueryValue(key, *command.valueName);
            // Thrown inside WithHive, so it becomes a busy report if the hive gave up on a lock
            // meanwhile.
            if (!value) throw ToolError(ValueNotFound(*command.valueName, command.key));
            text << '\n' << FullKeyName(command.key) << '\n';
            PrintValue(text, *command.valueName, *value, *services.codePage);
            text << '\n';
            return;
        }
        QueryKey(*hive, key, command.key, command.recursive, text, *services.codePage);
    });
    out << text.view();
}

// Creates the key and, if a value is named, sets it, both in one transaction: when the value
// cannot be written, a key just created for it is rolled back too.
void Add(const Command& command, const std::string& hivePath, const Services& services) {
    std::optional<Value> value;
    // Converted before the hive is opened, so bad data or an unknown type never touches it.
    if (command.valueName) value = ValueToAdd(command, *services.codePage);
    const auto hive = OpenHive(hivePath, Hive::Mode::Write, services);
    WithHive(*hive, hivePath, false, [&] {
        Transaction transaction(*hive);
        if (!hive->CreateKey(command.key)) {
            throw ToolError("cannot create key " + FullKeyName(command.key));
        }
        // CreateKey is tested only for success here; the id needed for the value comes from
        // opening the key by its path.
        const KeyId key = OpenExistingKey(*hive, command.key);
        if (value) {
            const std::string& name = *command.valueName;
            // The lookup runs inside the transaction that also does the write. With /f it is
            // skipped and the value is simply set.
            if (!command.force && hive->QueryValueInfo(key, name)) {
                throw ToolError("value \"" + ShownName(name) + "\" already exists in " +
                                FullKeyName(command.key) + "; add /f to replace it");
            }
            if (!hive->SetValue(key, name, value->type, value->data)) {
                throw ToolError("cannot write value \"" + ShownName(name) + "\" in " +
                                FullKeyName(command.key));
            }
        }
        transaction.Commit();
    });
}

// The delete itself, on an open hive, in one transaction.
void DeleteIn(Hive& hive, const Command& command) {
    Transaction transaction(hive);
    const KeyId key = OpenExistingKey(hive, command.key);
    if (command.valueName) {
        const std::string& name = *command.valueName;
        // Existence is tested before /f, so a missing value is reported as not found whether or
        // not /f was given. The same holds for the key above.
        if (!hive.QueryValueInfo(key, name)) throw ToolError(ValueNotFound(name, command.key));
        if (!command.force) {
            throw ToolError("not deleting value \"" + ShownName(name) + "\" of " +
                            FullKeyName(command.key) + " without /f");
        }
        if (!hive.DeleteValue(key, name)) {
            throw ToolError("cannot delete value \"" + ShownName(name) + "\"");
        }
    } else {
        if (!command.force) {
            throw ToolError("not deleting key " + FullKeyName(command.key) +
                            " (with all its subkeys and values) without /f");
        }
        if (!hive.DeleteKey(key)) {
            throw ToolError("cannot delete key " + FullKeyName(command.key));
        }
    }
    transaction.Commit();
}

void Delete(const Command& command, const std::string& hivePath, const Services& services) {
    // An empty key path is the root. Deleting one value of the root is still allowed, hence the
    // test of valueName.
    if (!command.valueName && command.key.empty()) {
        throw ToolError("the root key HKEY_LOCAL_MACHINE cannot be deleted");
    }
    // Needed because OpenHive makes this check only for reads; a delete on a hive that does not
    // exist ends here with the same message as a query.
    if (!HiveExists(hivePath, services)) throw ToolError(tools::NoHiveText(hivePath));
    const auto hive = OpenHive(hivePath, Hive::Mode::Write, services);
    WithHive(*hive, hivePath, false, [&] { DeleteIn(*hive, command); });
}

// Writes the whole text to path through a temporary file in the same folder, so that a
// failure never leaves half a file behind.
void WriteFileWhole(const std::string& path, const std::string& text, bool overwrite) {
    struct stat info {};
    // lstat does not follow links, so a symbolic link counts as existing even if its target is
    // gone.
    if (!overwrite && ::lstat(path.c_str(), &info) == 0) {
        throw ToolError(path + " exists; add /y to replace it");
    }
    // The same folder also means the same file system, which rename needs to replace the target in
    // one step.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) throw ToolError("cannot write " + path + ": " + std::strerror(errno));
    // The mask can be read only by setting it, so it is set to 0 and put back at once. mkstemp
    // creates the file for its owner alone; the fchmod gives it the mode of an ordinary new file,
    // for example 0666 with mask 022 becomes 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    bool ok = WriteAll(fd, text);
    const int error = errno;
    if (::close(fd) != 0) ok = false;
    // The target is touched only by this rename, after the text is written and the file closed. On
    // failure the temporary file is removed and an existing target keeps its old content.
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        const int cause = ok ? errno : error;
        ::unlink(temp.c_str());
        throw ToolError("cannot write " + path + ": " + std::strerror(cause));
    }
}

// Builds the whole text first and writes it afterwards, so neither an existing file nor standard
// output receives anything from a read that failed.
void Export(const Command& command, const std::string& hivePath, std::ostream& out,
            const Services& services) {
    std::string text;
    {
        // The inner block closes the hive before the output starts, so a slow reader of the output
        // does not keep it open.
        const auto hive = OpenHive(hivePath, Hive::Mode::Read, services);
        WithHive(*hive, hivePath, true, [&] {
            const KeyId key = OpenExistingKey(*hive, command.key);
            // Written key by key as the walk goes, so that only the text is held.
            text = RegFileStart();
            WalkTree(*hive, key, command.key, [&](KeyId at, const std::string& atPath) {
                AppendRegSection(text, CollectSection(*hive, at, atPath));
            });
        });
    }
    if (command.file == "-") {
        out << text;
        out.flush();
        // A stream does not throw on a failed write by default, so after the flush its state must
        // be tested for an incomplete export to be reported.
        if (!out) throw ToolError("cannot write to standard output");
        return;
    }
    WriteFileWhole(command.file, text, command.overwriteFile);
}

// Reads up to kMaxImportBytes and one byte more from the stream, so that too much is seen.
std::string ReadCapped(std::istream& in, const std::string& shown) {
    std::string content;
    char buffer[64 * 1024];
    // The cap is 1024 buffers of 64 KiB. Input of exactly that size passes the test once more, and
    // this further read tells its end from input that goes on; content never grows by more than
    // one buffer past the cap.
    while (content.size() <= kMaxImportBytes) {
        in.read(buffer, sizeof buffer);
        // Appended before the state is tested, because the last, short read sets the fail bit and
        // still delivers bytes.
        content.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (!in) break;
    }
    // Only bad means a real read error; end of input sets other bits.
    if (in.bad()) throw ToolError("cannot read " + shown);
    if (content.size() > kMaxImportBytes) throw ToolError(shown + " " + kTooLarge);
    return content;
}

// The whole import file. A named file must be a regular file (not a device such as /dev/zero,
// a pipe or a folder); standard input may be a pipe. Either way no more than kMaxImportBytes.
std::string ReadWhole(const std::string& file, std::istream& in) {
    if (file == "-") return ReadCapped(in, "standard input");
    // O_NONBLOCK: opening a named pipe must not wait for a writer before it is refused.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) throw ToolError("cannot read " + file + ": " + std::strerror(errno));
    struct stat info {};
    // Tested on the open descriptor and not on the path, so the file examined is the one that is
    // read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw ToolError("cannot read " + file + ": not a regular file");
    }
    // Refuses a file already too large without reading any of it.
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxImportBytes) {
        ::close(fd);
        throw ToolError(file + " " + kTooLarge);
    }
    std::string content;
    char buffer[64 * 1024];
    // The file may still grow while it is read: the cap holds whatever its size was.
    while (content.size() <= kMaxImportBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first because close may change errno.
            const int error = errno;
            ::close(fd);
            throw ToolError("cannot read " + file + ": " + std::strerror(error));
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (content.size() > kMaxImportBytes) throw ToolError(file + " " + kTooLarge);
    return content;
}

// Carries out one section inside the caller's transaction; a throw here undoes the sections before
// it as well. Unlike the delete operation, it takes a key or value that is to be removed but is
// not there as already done.
void Apply(Hive& hive, const RegSection& section) {
    const std::string full = FullKeyName(section.path);
    if (section.remove) {
        if (const auto key = hive.OpenKey(section.path)) {
            if (!hive.DeleteKey(*key)) throw ToolError("cannot delete key " + full);
        }
        return;
    }
    if (!hive.CreateKey(section.path)) throw ToolError("cannot create key " + full);
    const KeyId key = OpenExistingKey(hive, section.path);
    for (const auto& entry : section.entries) {
        if (!entry.value) {
            // The lookup comes first so that DeleteValue is called only for a value that exists,
            // and its failure is then a real one.
            if (hive.QueryValueInfo(key, entry.name) && !hive.DeleteValue(key, entry.name)) {
                throw ToolError("cannot delete value \"" + ShownName(entry.name) + "\" in " + full);
            }
            continue;
        }
        if (!hive.SetValue(key, entry.name, entry.value->type, entry.value->data)) {
            throw ToolError("cannot write value \"" + ShownName(entry.name) + "\" in " + full);
        }
    }
}

void Import(const Command& command, const std::string& hivePath, std::istream& in,
            const Services& services) {
    const std::string content = ReadWhole(command.file, in);
    // The whole file is read and parsed before the hive is opened, so a syntax error leaves it
    // untouched and no lock is held while waiting for standard input.
    const auto sections = ParseRegFile(content, command.file == "-" ? "<stdin>" : command.file);
    const auto hive = OpenHive(hivePath, Hive::Mode::Write, services);
    WithHive(*hive, hivePath, false, [&] {
        Transaction transaction(*hive);
        // Applied in the file's order, so a section that removes a key and a later one that
        // creates it again leave a fresh key.
        for (const auto& section : sections) Apply(*hive, section);
        transaction.Commit();
    });
}

}  // namespace

// Holds all sections in memory at once, parents before their subkeys, where Export turns each into
// text during the walk.
std::vector<RegSection> CollectSections(const Hive& hive, KeyId key, const std::string& path) {
    std::vector<RegSection> sections;
    WalkTree(hive, key, path, [&](KeyId at, const std::string& atPath) {
        sections.push_back(CollectSection(hive, at, atPath));
    });
    return sections;
}

// Help and version use neither the hive path nor the input, so they work with an empty path.
void Execute(const Command& command, const std::string& hivePath, std::istream& in,
             std::ostream& out, const Services& services) {
    switch (command.operation) {
        case Operation::Help:
            out << UsageText();
            return;
        case Operation::Version:
            out << tools::VersionLine("ledgerix-reg");
            return;
        case Operation::Query:
            Query(command, hivePath, out, services);
            return;
        case Operation::Add:
            Add(command, hivePath, services);
            return;
        case Operation::Delete:
            Delete(command, hivePath, services);
            return;
        case Operation::Export:
            Export(command, hivePath, out, services);
            return;
        case Operation::Import:
            Import(command, hivePath, in, services);
            return;
    }
}

int RunTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err, const Services& services) {
    try {
        const Command command = ParseCommandLine(args);
        const std::string hivePath = registry::HivePath();
        const bool needsHive =
            command.operation != Operation::Help && command.operation != Operation::Version;
        // An empty path matters only to operations that use the hive; help and version must still
        // answer without one.
        if (hivePath.empty() && needsHive) {
            throw ToolError("no place for the hive: set LEDGERIX_REGISTRY or HOME");
        }
        Execute(command, hivePath, in, out, services);
        out.flush();
        return 0;
    } catch (const ToolError& error) {
        err << "ledgerix-reg: " << error.what() << '\n';
    } catch (const std::exception& error) {
        err << "ledgerix-reg: " << error.what() << '\n';
    }
    // Reached only from the handlers above, after the message has been printed.
    return 1;
}

}  // namespace ledgerix::regtool

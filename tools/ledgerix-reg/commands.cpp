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

std::string ShownName(const std::string& name) {
    return name.empty() ? "(Default)" : name;
}

std::string ValueNotFound(const std::string& name, const std::string& path) {
    return name.empty() ? "the default value of " + FullKeyName(path) + " is not set"
                        : "value \"" + name + "\" not found in " + FullKeyName(path);
}

bool HiveExists(const std::string& hivePath) {
    return TheFiles().IsRegularFile(hivePath);
}

std::unique_ptr<Hive> OpenHive(const std::string& hivePath, Hive::Mode mode) {
    if (mode == Hive::Mode::Read && !HiveExists(hivePath)) {
        throw ToolError("no hive at " + hivePath);
    }
    auto hive = Hive::Open(hivePath, mode);
    if (!hive) throw ToolError(hivePath + " cannot be opened as a Ledgerix hive");
    return hive;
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
        if (!hive_.Begin()) throw ToolError("the hive is busy or cannot be written");
    }
    ~Transaction() {
        if (!done_) hive_.Rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        if (!hive_.Commit()) throw ToolError("the hive cannot be written");
        done_ = true;
    }

  private:
    Hive& hive_;
    bool done_ = false;
};

void PrintValue(std::ostream& out, const std::string& name, const Value& value) {
    out << "    " << ShownName(name) << "    " << TypeName(value.type) << "    "
        << FormatForQuery(value, TheCodePage()) << '\n';
}

void QueryKey(const Hive& hive, KeyId key, const std::string& path, bool recursive,
              std::ostream& out) {
    out << '\n' << FullKeyName(path) << '\n';
    for (const auto& [name, value] : hive.Values(key)) PrintValue(out, name, value);
    const auto subKeys = hive.SubKeys(key);
    if (recursive) {
        for (const auto& sub : subKeys) {
            const std::string subPath = JoinKeyPath(path, sub);
            if (const auto subKey = hive.OpenKey(subPath)) {
                QueryKey(hive, *subKey, subPath, true, out);
            }
        }
        return;
    }
    if (!subKeys.empty()) out << '\n';
    for (const auto& sub : subKeys) out << FullKeyName(JoinKeyPath(path, sub)) << '\n';
}

void Query(const Command& command, const std::string& hivePath, std::ostream& out) {
    const auto hive = OpenHive(hivePath, Hive::Mode::Read);
    const KeyId key = OpenExistingKey(*hive, command.key);
    if (command.valueName) {
        const auto value = hive->QueryValue(key, *command.valueName);
        if (!value) throw ToolError(ValueNotFound(*command.valueName, command.key));
        out << '\n' << FullKeyName(command.key) << '\n';
        PrintValue(out, *command.valueName, *value);
        out << '\n';
        return;
    }
    QueryKey(*hive, key, command.key, command.recursive, out);
}

// The data of an add, checked before the hive is opened.
Value ValueToAdd(const Command& command) {
    ValueType type = ValueType::Sz;
    if (command.typeName) {
        const auto parsed = ParseTypeName(*command.typeName);
        if (!parsed) {
            throw ToolError("unknown type \"" + *command.typeName +
                            "\"; use REG_SZ, REG_EXPAND_SZ, REG_DWORD or REG_BINARY");
        }
        type = *parsed;
    }
    const std::string data = command.data.value_or("");
    switch (type) {
        case ValueType::Sz:
        case ValueType::ExpandSz:
            return Value{type, EncodeLocaleText(data, TheCodePage())};
        case ValueType::Dword:
            return Value{type, registry::EncodeDword(command.data ? ParseDword(data) : 0)};
        case ValueType::Binary:
            return Value{type, ParseHexBytes(data)};
    }
    throw ToolError("unknown type");
}

void Add(const Command& command, const std::string& hivePath) {
    std::optional<Value> value;
    if (command.valueName) value = ValueToAdd(command);
    const auto hive = OpenHive(hivePath, Hive::Mode::Write);
    Transaction transaction(*hive);
    if (!hive->CreateKey(command.key)) {
        throw ToolError("cannot create key " + FullKeyName(command.key));
    }
    const KeyId key = OpenExistingKey(*hive, command.key);
    if (value) {
        const std::string& name = *command.valueName;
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
}

void Delete(const Command& command, const std::string& hivePath) {
    if (!command.valueName && command.key.empty()) {
        throw ToolError("the root key HKEY_LOCAL_MACHINE cannot be deleted");
    }
    if (!HiveExists(hivePath)) throw ToolError("no hive at " + hivePath);
    const auto hive = OpenHive(hivePath, Hive::Mode::Write);
    Transaction transaction(*hive);
    const KeyId key = OpenExistingKey(*hive, command.key);
    if (command.valueName) {
        const std::string& name = *command.valueName;
        if (!hive->QueryValueInfo(key, name)) throw ToolError(ValueNotFound(name, command.key));
        if (!command.force) {
            throw ToolError("not deleting value \"" + ShownName(name) + "\" of " +
                            FullKeyName(command.key) + " without /f");
        }
        if (!hive->DeleteValue(key, name)) {
            throw ToolError("cannot delete value \"" + ShownName(name) + "\"");
        }
    } else {
        if (!command.force) {
            throw ToolError("not deleting key " + FullKeyName(command.key) +
                            " (with all its subkeys and values) without /f");
        }
        if (!hive->DeleteKey(key)) {
            throw ToolError("cannot delete key " + FullKeyName(command.key));
        }
    }
    transaction.Commit();
}

// Writes the whole text to path through a temporary file in the same folder, so that a
// failure never leaves half a file behind.
void WriteFileWhole(const std::string& path, const std::string& text, bool overwrite) {
    struct stat info {};
    if (!overwrite && ::lstat(path.c_str(), &info) == 0) {
        throw ToolError(path + " exists; add /y to replace it");
    }
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) throw ToolError("cannot write " + path + ": " + std::strerror(errno));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    bool ok = WriteAll(fd, text);
    const int error = errno;
    if (::close(fd) != 0) ok = false;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        const int cause = ok ? errno : error;
        ::unlink(temp.c_str());
        throw ToolError("cannot write " + path + ": " + std::strerror(cause));
    }
}

void Export(const Command& command, const std::string& hivePath, std::ostream& out) {
    std::string text;
    {
        const auto hive = OpenHive(hivePath, Hive::Mode::Read);
        const KeyId key = OpenExistingKey(*hive, command.key);
        text = WriteRegFile(CollectSections(*hive, key, command.key));
    }
    if (command.file == "-") {
        out << text;
        out.flush();
        if (!out) throw ToolError("cannot write to standard output");
        return;
    }
    WriteFileWhole(command.file, text, command.overwriteFile);
}

std::string ReadWhole(const std::string& file, std::istream& in) {
    if (file == "-") {
        std::ostringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw ToolError("cannot read " + file + ": " + std::strerror(errno));
    std::string content((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) throw ToolError("cannot read " + file);
    return content;
}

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

void Import(const Command& command, const std::string& hivePath, std::istream& in) {
    const std::string content = ReadWhole(command.file, in);
    const auto sections = ParseRegFile(content, command.file == "-" ? "<stdin>" : command.file);
    const auto hive = OpenHive(hivePath, Hive::Mode::Write);
    Transaction transaction(*hive);
    for (const auto& section : sections) Apply(*hive, section);
    transaction.Commit();
}

void CollectInto(const Hive& hive, KeyId key, const std::string& path,
                 std::vector<RegSection>& sections) {
    RegSection section;
    section.path = path;
    for (auto& [name, value] : hive.Values(key)) {
        section.entries.push_back(RegEntry{name, std::move(value)});
    }
    sections.push_back(std::move(section));
    for (const auto& sub : hive.SubKeys(key)) {
        const std::string subPath = JoinKeyPath(path, sub);
        if (const auto subKey = hive.OpenKey(subPath))
            CollectInto(hive, *subKey, subPath, sections);
    }
}

}  // namespace

std::vector<RegSection> CollectSections(const Hive& hive, KeyId key, const std::string& path) {
    std::vector<RegSection> sections;
    CollectInto(hive, key, path, sections);
    return sections;
}

void Execute(const Command& command, const std::string& hivePath, std::istream& in,
             std::ostream& out) {
    switch (command.operation) {
        case Operation::Help:
            out << UsageText();
            return;
        case Operation::Query:
            Query(command, hivePath, out);
            return;
        case Operation::Add:
            Add(command, hivePath);
            return;
        case Operation::Delete:
            Delete(command, hivePath);
            return;
        case Operation::Export:
            Export(command, hivePath, out);
            return;
        case Operation::Import:
            Import(command, hivePath, in);
            return;
    }
}

int RunTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err) {
    try {
        const Command command = ParseCommandLine(args);
        const std::string hivePath = registry::HivePath();
        if (hivePath.empty() && command.operation != Operation::Help) {
            throw ToolError("no place for the hive: set LEDGERIX_REGISTRY or HOME");
        }
        Execute(command, hivePath, in, out);
        out.flush();
        return 0;
    } catch (const ToolError& error) {
        err << "ledgerix-reg: " << error.what() << '\n';
    } catch (const std::exception& error) {
        err << "ledgerix-reg: " << error.what() << '\n';
    }
    return 1;
}

}  // namespace ledgerix::regtool

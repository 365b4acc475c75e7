/*
 * Opens the settings key in a hive and converts its values between stored bytes and C++ types. A
 * StoreKey is made only after both the hive and the key have opened, and it owns the hive from
 * then on, so the accessors use them without checking. A read that finds nothing does not prove
 * the value absent: Busy() or StatusOf() has to be asked afterwards, since a lock held elsewhere
 * can look the same.
 */
#include "store/store_key.h"

#include <bit>

namespace ledgerix::store {

using registry::Hive;
using registry::ValueType;

namespace {

std::optional<StoreKey> Failed(StoreStatus* status, StoreStatus why) {
    if (status != nullptr) *status = why;
    return std::nullopt;
}

// Asked before the hive object is destroyed, because the busy flag belongs to it.
StoreStatus WhyNot(const Hive& hive) {
    return hive.WasBusy() ? StoreStatus::Busy : StoreStatus::Default;
}

// The hive opened as `mode` asks, with the store's wait; none, and why, when it cannot be.
std::unique_ptr<Hive> OpenHive(Hive::Mode mode, StoreWait wait, StoreStatus* status,
                               std::string* reason = nullptr) {
    Hive::OpenStatus opened = Hive::OpenStatus::Ok;
    auto hive = Hive::Open(wait.hive, mode, &opened, wait.ms, reason);
    // Only failure is reported here. Success is left to the callers, which must still open the key
    // before they can say Done.
    if (!hive && status != nullptr) {
        *status = opened == Hive::OpenStatus::Busy ? StoreStatus::Busy : StoreStatus::Default;
    }
    return hive;
}

}  // namespace

std::optional<StoreKey> StoreKey::OpenExisting(StoreWait wait, StoreStatus* status) {
    auto hive = OpenHive(Hive::Mode::Read, wait, status);
    if (!hive) return std::nullopt;
    const auto key = hive->OpenKey(kKeyPath);
    if (!key) return Failed(status, WhyNot(*hive));
    if (status != nullptr) *status = StoreStatus::Done;
    return StoreKey(std::move(hive), *key);
}

std::optional<StoreKey> StoreKey::CreateAndOpen(StoreWait wait, StoreStatus* status,
                                                std::string* reason) {
    auto hive = OpenHive(Hive::Mode::Write, wait, status, reason);
    if (!hive) return std::nullopt;
    if (!hive->CreateKey(kKeyPath)) {
        // Copied now, because the hive and its error text are gone once this returns.
        if (reason != nullptr) *reason = hive->LastError();
        return Failed(status, WhyNot(*hive));
    }
    const auto key = hive->OpenKey(kKeyPath);
    if (!key) return Failed(status, WhyNot(*hive));
    if (status != nullptr) *status = StoreStatus::Done;
    return StoreKey(std::move(hive), *key);
}

std::optional<std::u16string> StoreKey::ReadText(std::string_view name) const {
    const auto info = hive_->QueryValueInfo(key_, name);
    // Zero bytes count as empty text whatever the type, so this comes before the type test. A
    // query that failed ends here too.
    if (!info || info->second == 0) return std::u16string();
    if (info->first != ValueType::Sz && info->first != ValueType::ExpandSz) return std::nullopt;
    const auto value = hive_->QueryValue(key_, name);
    // Changed by another run between the two questions: take what is there now.
    if (!value || value->data.empty()) return std::u16string();
    if (value->type != ValueType::Sz && value->type != ValueType::ExpandSz) return std::nullopt;
    return registry::DecodeSz(value->data);
}

std::optional<std::int32_t> StoreKey::ReadInt32(std::string_view name) const {
    const auto value = hive_->QueryValue(key_, name);
    if (!value || value->type != ValueType::Dword || value->data.size() != 4) return std::nullopt;
    const auto& d = value->data;
    // Lowest byte first: FE FF FF FF gives 0xFFFFFFFE, which is -2 once signed. The top byte is
    // widened to unsigned before its shift, as a promoted int would have its sign bit shifted
    // into.
    const std::uint32_t bits = d[0] | (d[1] << 8) | (d[2] << 16) | (std::uint32_t{d[3]} << 24);
    return static_cast<std::int32_t>(bits);
}

std::optional<double> StoreKey::ReadDouble(std::string_view name) const {
    const auto value = hive_->QueryValue(key_, name);
    // Longer than 8 bytes is refused like the registry refuses it; shorter is no double either.
    if (!value || value->type != ValueType::Binary || value->data.size() != 8) return std::nullopt;
    std::uint64_t bits = 0;
    // Also lowest byte first: 1.0 is stored as six zero bytes, then F0 3F.
    for (std::size_t i = 0; i < 8; ++i) bits |= std::uint64_t{value->data[i]} << (8 * i);
    return std::bit_cast<double>(bits);
}

bool StoreKey::WriteText(std::string_view name, std::u16string_view text) {
    return hive_->SetValue(key_, name, ValueType::Sz, registry::EncodeSz(text));
}

bool StoreKey::WriteInt32(std::string_view name, std::int32_t value) {
    return hive_->SetValue(key_, name, ValueType::Dword,
                           registry::EncodeDword(static_cast<std::uint32_t>(value)));
}

bool StoreKey::WriteDouble(std::string_view name, double value) {
    return hive_->SetValue(key_, name, ValueType::Binary, registry::EncodeDouble(value));
}

bool StoreKey::Remove(std::string_view name) {
    if (hive_->DeleteValue(key_, name)) return true;
    // A failed delete still counts as gone if the value cannot be found, but only when that lookup
    // itself met neither a read error nor a lock.
    return !hive_->QueryValueInfo(key_, name) && hive_->ReadError().empty() && !Busy();
}

StoreStatus CheckStoreKey(std::string& damage, StoreWait wait) {
    damage.clear();
    try {
        Hive::OpenStatus opened = Hive::OpenStatus::Ok;
        std::string reason;
        auto hive = Hive::Open(wait.hive, Hive::Mode::Read, &opened, wait.ms, &reason);
        if (!hive) {
            if (opened == Hive::OpenStatus::Busy) return StoreStatus::Busy;
            if (opened != Hive::OpenStatus::Damaged) return StoreStatus::Done;
            damage = reason;
            return StoreStatus::Default;
        }
        // The values are read only for the error this may leave in the hive; the result is
        // dropped.
        if (const auto key = hive->OpenKey(kKeyPath)) hive->Values(*key);
        // Tested before the read error, so that a lock is not reported as damage.
        if (hive->WasBusy()) return StoreStatus::Busy;
        if (hive->ReadError().empty()) return StoreStatus::Done;
        damage = hive->ReadError();
        return StoreStatus::Default;
    } catch (...) {
        return StoreStatus::Done;  // out of memory: nothing is known of the hive
    }
}

}  // namespace ledgerix::store

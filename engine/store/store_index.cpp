// The store's in-memory table: every value by key, what a read gives, and which keys a write
// leaves pending for the next commit. Nothing here touches the disk.
#include <algorithm>
#include <cstdio>

#include "engine/store/store.h"

namespace eng {

void Store::WriteToStderr(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

Store::Store() : diag_(WriteToStderr), clock_(sqlitefile::SystemClockFilledIn({})) {}

// pending_ keeps the addresses handed out here across later inserts, so values_ must be a
// container whose elements stay put while it grows.
Store::Node* Store::Find(std::string_view key) {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &*it;
}

const Store::Node* Store::Find(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &*it;
}

Store::Node& Store::Insert(std::string_view key) { return *values_.try_emplace(std::string(key)).first; }

// The counter is shared by all stores, so two stores never get the same number; the first one
// given is 1.
uint64_t Store::NextVersion() {
    static uint64_t last = 0;  // the frame loop's thread owns every store
    return ++last;
}

// pending_ points into values_, so both are emptied together. Unsaved changes are lost here, which
// is why Reopen loads nothing.
void Store::ClearValues() {
    values_.clear();
    pending_.clear();
    Changed();
}

void Store::MarkPending(Node& node) {
    // The flag keeps a key in the list once, however often it is written before a commit. A store
    // that is memory only queues nothing, so its list does not grow.
    if ((db_ || reopenable_) && !node.second.pending) {
        node.second.pending = true;
        pending_.push_back(&node);
    }
}

void Store::ReportMismatch(std::string_view key, const Entry& entry, bool wantedString) const {
    // One report per entry, so a read repeated every frame does not flood the diagnostics; a write
    // that changes the key's kind re-arms it.
    if (entry.mismatchReported) return;
    entry.mismatchReported = true;
    diag_("store: key " + sqlitefile::QuoteText(key) + " holds " + (entry.isString ? "a string" : "an int") +
          " but was read as " + (wantedString ? "a string; reading \"\"" : "an int; reading 0"));
}

int Store::GetInt(std::string_view key) const { return GetInt(key, 0); }

int Store::GetInt(std::string_view key, int fallback) const {
    const Node* node = Find(key);
    if (!node) return fallback;
    if (node->second.isString) {
        ReportMismatch(key, node->second, false);
        return fallback;
    }
    return node->second.intValue;
}

std::string Store::GetString(std::string_view key) const { return std::string(PeekString(key)); }

// The view points into the entry: it is good only until the key is written again or the values are
// cleared.
std::string_view Store::PeekString(std::string_view key) const {
    const Node* node = Find(key);
    if (!node) return {};
    if (!node->second.isString) {
        ReportMismatch(key, node->second, true);
        return {};
    }
    return node->second.stringValue;
}

void Store::SetInt(std::string_view key, int value) {
    Node* node = Find(key);
    if (!node) {
        // A new key skips the unchanged check, so setting an absent key to 0 still stores and
        // queues it, though GetInt would read 0 either way.
        node = &Insert(key);
    } else if (!node->second.isString && node->second.intValue == value) {
        return;  // unchanged: nothing to commit
    }
    Entry& e = node->second;
    if (e.isString) {
        e.isString = false;
        e.stringValue = std::string();
        e.mismatchReported = false;
    }
    e.intValue = value;
    Changed();
    MarkPending(*node);
}

void Store::SetString(std::string_view key, std::string_view value) {
    Node* node = Find(key);
    if (!node) {
        node = &Insert(key);
        node->second.isString = true;
    } else if (node->second.isString && node->second.stringValue == value) {
        return;  // unchanged: nothing to commit
    }
    Entry& e = node->second;
    if (!e.isString) {
        e.isString = true;
        e.intValue = 0;
        e.mismatchReported = false;
    }
    e.stringValue.assign(value);
    Changed();
    MarkPending(*node);
}

std::vector<std::pair<std::string, Store::Value>> Store::Snapshot() const {
    std::vector<std::pair<std::string, Value>> out;
    out.reserve(values_.size());
    for (const auto& [key, e] : values_) out.push_back({key, Value{e.isString, e.intValue, e.stringValue}});
    // Keys are unique, so comparing them alone gives one fixed order, whatever order values_
    // iterates in.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

}  // namespace eng

/*
 * Keeps debug lines in memory and remembers diagnostic keys, with one echo switch governing what
 * either channel prints to stderr.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <set>

namespace eng {
namespace {
std::vector<std::string>& lines() {
    static std::vector<std::string> v;
    return v;
}
// The transparent std::less<> lets a string_view be looked up without building a string.
std::set<std::string, std::less<>>& seen() {
    static std::set<std::string, std::less<>> s;
    return s;
}
bool g_echo = true;
}  // namespace

void Log::Debug(std::string_view line) {
    lines().emplace_back(line);
    if (g_echo) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

const std::vector<std::string>& Log::Lines() { return lines(); }
void Log::ClearLines() { lines().clear(); }

void Log::Diagnostic(std::string_view line) {
    if (g_echo) std::fprintf(stderr, "hookrun: %.*s\n", static_cast<int>(line.size()), line.data());
}

void Log::DiagnosticOnce(std::string_view onceKey, std::string_view line) {
    if (seen().find(onceKey) != seen().end()) return;
    // The key is spent even with echo off, so turning echo on later won't bring the message back.
    seen().emplace(onceKey);
    Diagnostic(line);
}

void Log::SetEcho(bool echo) { g_echo = echo; }

}  // namespace eng

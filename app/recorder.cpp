#include "app/recorder.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/store/store.h"

#ifndef HOOKRUN_VERSION
#define HOOKRUN_VERSION "unknown"
#endif

namespace app {
namespace {

// Nine significant digits bring every float back exactly through the script's reader.
std::string Number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

std::string Point(eng::Vec2 p) { return Number(p.x) + " " + Number(p.y); }

// A key the script's reader gives back whole: one word, no comment sign.
bool WritableKey(const std::string& key) {
    return !key.empty() && key.find_first_of(" \t\r\n#") == std::string::npos;
}

// set-string TEXT is the rest of its line, whose trailing blanks the reader drops.
bool WritableText(const std::string& text) {
    return text.find_first_of("\r\n") == std::string::npos &&
           (text.empty() || (text.back() != ' ' && text.back() != '\t'));
}

}  // namespace

bool Recorder::Open(const std::string& path, const RecordingInfo& info, const eng::Store& save, std::string& error) {
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error = "cannot write the recording " + path;
        return false;
    }
    path_ = path;
    std::string replay = "hookrun --headless --seed " + std::to_string(info.seed) + " --fps " +
                         std::to_string(info.fps) + " --size " + std::to_string(info.width) + "x" +
                         std::to_string(info.height);
    if (!info.scene.empty()) replay += " --scene " + info.scene;
    if (info.ads != "watch") replay += " --ads " + info.ads;
    if (info.services != "online") replay += " --services " + info.services;
    replay += " --script " + path;
    out_ << "# hookrun recording: the input of one session, frame by frame\n"
         << "# version: " << HOOKRUN_VERSION << "\n"
         << "# seed: " << info.seed << "\n"
         << "# fps: " << info.fps << " (every frame lasted exactly 1/" << info.fps << " s of game time)\n"
         << "# size: " << info.width << "x" << info.height << "\n"
         << "# scene: " << (info.scene.empty() ? "boot" : info.scene) << "\n"
         << "# ads: " << info.ads << ", services: " << info.services << "\n"
         << "# recorded: " << (info.window ? "in a window" : "headless")
         << (info.autoplay ? ", played by --autoplay (its taps are below: replay without it)" : "") << "\n"
         << "# replay on an empty save (no --data-dir, or an empty folder):\n"
         << "#   " << replay << "\n";
    const auto keys = save.Snapshot();
    if (!keys.empty()) {
        out_ << "# the save as the session found it\n";
        if (!info.scene.empty())
            out_ << "# (the scene was built before frame 1 and read the save then: for an exact replay, run it on\n"
                    "#  a copy of that save with --data-dir and drop these lines)\n";
    }
    for (const auto& [key, value] : keys) {
        if (!WritableKey(key) || (value.isString && !WritableText(value.stringValue))) {
            Unrecordable("the stored key \"" + key + "\"");
            continue;
        }
        Write(1, value.isString ? (value.stringValue.empty() ? "set-string " + key
                                                             : "set-string " + key + " " + value.stringValue)
                                : "set-int " + key + " " + std::to_string(value.intValue));
    }
    if (!out_) {
        error = "writing the recording " + path + " failed";
        return false;
    }
    return true;
}

void Recorder::Write(uint64_t frame, const std::string& command) { out_ << frame << ' ' << command << '\n'; }

void Recorder::Unrecordable(const std::string& what) {
    out_ << "# not recorded: " << what << " cannot be written as a script line\n";
    eng::Log::Diagnostic("--record: " + what + " cannot be written as a script line; the replay may differ");
}

void Recorder::Input(uint64_t frame, const std::vector<eng::InputEvent>& events) {
    if (!open()) return;
    using K = eng::InputEvent::Kind;
    eng::Vec2 pointer = pointer_;  // where the session's pointer ends the frame
    bool buttonEvent = false;
    for (const eng::InputEvent& e : events) {
        switch (e.kind) {
            case K::Button: {
                const bool primary = e.button == eng::PointerButton::Primary;
                Write(frame, std::string(primary ? (e.flag ? "down " : "up ") : (e.flag ? "rdown " : "rup ")) +
                                 Point(e.at));
                held_[primary ? 0 : 1] = e.flag;
                pointer_ = pointer = e.at;
                buttonEvent = true;
                break;
            }
            case K::Move: pointer = e.at; break;
            case K::Back: Write(frame, "back"); break;
            case K::Focus: Write(frame, e.flag ? "focus-gained" : "focus-lost"); break;
        }
    }
    // Only the pointer's last place in a frame is seen, and only while a button is held or went
    // up or down (a throw aims there, a release lands there): a hovering mouse is left out.
    const bool read = buttonEvent || held_[0] || held_[1];
    if (read && (pointer.x != pointer_.x || pointer.y != pointer_.y)) {
        Write(frame, "move " + Point(pointer));
        pointer_ = pointer;
    }
}

void Recorder::ScriptLine(uint64_t frame, const ScriptCommand& c) {
    if (!open()) return;
    using K = ScriptCommand::Kind;
    switch (c.kind) {
        case K::SetInt:
            if (!WritableKey(c.text)) return Unrecordable("the store write of line " + std::to_string(c.line));
            Write(frame, "set-int " + c.text + " " + std::to_string(c.intValue));
            break;
        case K::SetString:
            if (!WritableKey(c.text) || !WritableText(c.value))
                return Unrecordable("the store write of line " + std::to_string(c.line));
            Write(frame, c.value.empty() ? "set-string " + c.text : "set-string " + c.text + " " + c.value);
            break;
        case K::Quit:
            Write(frame, "quit");
            quitAt_ = frame;
            break;
        case K::Dump: out_ << "# " << frame << " dump " << c.text << "  (the session's own output)\n"; break;
        case K::Screenshot: out_ << "# " << frame << " screenshot " << c.text << "  (the session's own output)\n"; break;
        default: break;  // input: recorded as the input phase takes it in
    }
}

bool Recorder::Finish(uint64_t lastFrame, std::string& error) {
    if (!open()) return true;
    if (lastFrame > 0 && quitAt_ != lastFrame) Write(lastFrame, "quit");
    out_.close();
    if (out_.fail()) {
        error = "writing the recording " + path_ + " failed";
        return false;
    }
    return true;
}

}  // namespace app

/*
 * Writes a session down as an input script that can be replayed. Open starts the file with a
 * comment header and the save's contents; then Input and ScriptLine add the lines of each frame,
 * and Finish ends the script with a quit and closes it. Lines gather in buffer_, and Flush moves
 * them to disk, counting in written_ the bytes that arrived whole. When a write fails, Flush
 * closes the file and keeps the reason in failure_, the game goes on, and Finish reports it.
 */
#include "app/recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "engine/store/store.h"

#ifndef HOOKRUN_VERSION
#define HOOKRUN_VERSION "unknown"
#endif

namespace app {
namespace {

// Nine significant digits bring every float back exactly through the script's reader.
std::string Number(float v) {
    // The float 0.1 is written as 0.100000001.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

std::string Point(eng::Vec2 p) { return Number(p.x) + " " + Number(p.y); }

// Text for a comment or a message, on one line: control characters as \xNN.
std::string Printable(std::string_view text) {
    // Bytes from 0x80 up are kept, so UTF-8 text stays readable; a newline becomes \x0a. Reading
    // the bytes as unsigned is what keeps the high ones from counting as control characters.
    std::string out;
    for (const unsigned char c : text) {
        if (c >= 0x20 && c != 0x7f) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

}  // namespace

// Closes the file when the program leaves without Finish, as main does when the scene name is
// unknown.
Recorder::~Recorder() {
    if (file_) std::fclose(file_);
}

// Returns false only when the file cannot be opened. If writing the header fails, Flush keeps the
// reason and the session runs on unrecorded.
bool Recorder::Open(const std::string& path, const RecordingInfo& info, const eng::Store& save, std::string& error) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write the recording " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    path_ = path;
    std::string replay = "hookrun --headless --seed " + std::to_string(info.seed) + " --fps " +
                         std::to_string(info.fps) + " --size " + std::to_string(info.width) + "x" +
                         std::to_string(info.height);
    // The defaults "watch" and "online" are left out of the command. They repeat those in Options,
    // so a change there has to be made here too, or the printed command would replay with other
    // settings.
    if (!info.scene.empty()) replay += " --scene " + info.scene;
    if (info.ads != "watch") replay += " --ads " + info.ads;
    if (info.services != "online") replay += " --services " + info.services;
    replay += " --script " + path;
    const std::string fps = std::to_string(info.fps);
    Comment("hookrun recording: the input of one session, frame by frame");
    Comment(std::string("version: ") + HOOKRUN_VERSION);
    Comment("seed: " + std::to_string(info.seed));
    Comment("fps: " + fps + " (every frame lasted exactly 1/" + fps + " s of game time)");
    Comment("size: " + std::to_string(info.width) + "x" + std::to_string(info.height));
    Comment("scene: " + (info.scene.empty() ? std::string("boot") : info.scene));
    Comment("ads: " + info.ads + ", services: " + info.services);
    Comment(std::string("recorded: ") + (info.window ? "in a window" : "headless") +
            (info.autoplay ? ", played by --autoplay (its taps are below: replay without it)" : ""));
    Comment("replay on an empty save (no --data-dir, or an empty folder):");
    Comment("  " + replay);
    const auto keys = save.Snapshot();
    if (!keys.empty()) {
        Comment("the save as the session found it");
        if (!info.scene.empty()) {
            Comment("(the scene was built before frame 1 and read the save then: for an exact replay, run it on");
            Comment(" a copy of that save with --data-dir and drop these lines)");
        }
    }
    // The stored values become script writes of frame 1, ahead of that frame's input in the file.
    // A key or value that does not fit a script line is skipped, with a note in the file and in
    // the log.
    for (const auto& [key, value] : keys) {
        if (!IsScriptWord(key) || (value.isString && !IsScriptText(value.stringValue))) {
            Unrecordable("the stored key \"" + Printable(key) + "\"");
            continue;
        }
        // An empty string is written without a trailing space, as "set-string key".
        Write(1, value.isString ? (value.stringValue.empty() ? "set-string " + key
                                                             : "set-string " + key + " " + value.stringValue)
                                : "set-int " + key + " " + std::to_string(value.intValue));
    }
    Flush(0);
    return true;
}

// Only adds to buffer_; nothing reaches the file until Flush.
void Recorder::Write(uint64_t frame, const std::string& command) {
    buffer_ += std::to_string(frame) + ' ' + command + '\n';
}

// Printable keeps the text on one line. A newline in a path or scene name would otherwise end the
// comment, and the rest would be read as a command.
void Recorder::Comment(const std::string& text) { buffer_ += "# " + Printable(text) + '\n'; }

void Recorder::Unrecordable(const std::string& what) {
    Comment("not recorded: " + what + " cannot be written as a script line");
    eng::Log::Diagnostic("--record: " + what + " cannot be written as a script line; the replay may differ");
}

// Writes out the gathered lines. The frame number serves only the failure path: it dates the
// message and the closing quit, and 0 means that no frame has run.
void Recorder::Flush(uint64_t frame) {
    if (!file_ || buffer_.empty()) return;
    // Cleared so that a failure which sets no errno leaves 0, and the message then gives no reason
    // instead of a stale one.
    errno = 0;
    const bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size() && std::fflush(file_) == 0;
    if (ok) {
        written_ += buffer_.size();
        buffer_.clear();
        return;
    }
    // Taken before fclose can change it.
    const int err = errno;
    std::fclose(file_);
    file_ = nullptr;
    buffer_.clear();
    failure_ = "writing the recording " + path_ + " failed" + (err ? std::string(" (") + std::strerror(err) + ")" : "") +
               (frame > 0 ? " at frame " + std::to_string(frame) : std::string(" before the first frame"));
    // A line cut short would stop its replay: the file keeps whole lines only, and a quit where
    // the recording stopped if there is room for it, so that its replay ends. (A device such as
    // /dev/full has no size to cut.)
    std::error_code ec;
    if (std::filesystem::is_regular_file(path_, ec)) {
        // Cuts off whatever part of the failed block got through. With 4000 bytes written earlier
        // and 10 of a new 30-byte block on disk, the file goes from 4010 back to 4000.
        std::filesystem::resize_file(path_, written_, ec);
        const std::string quit = std::to_string(frame) + " quit\n";
        std::FILE* f = ec || frame == 0 ? nullptr : std::fopen(path_.c_str(), "ab");
        const bool ended = f && std::fwrite(quit.data(), 1, quit.size(), f) == quit.size() && std::fflush(f) == 0;
        if (f) std::fclose(f);
        // The quit itself may have been cut short, so the file goes back to its last whole line.
        if (!ended) std::filesystem::resize_file(path_, written_, ec);
        failure_ += frame == 0 ? "; it is left empty"
                    : ended    ? "; it holds the session's input up to there and ends with a quit"
                               : "; it holds the session's input up to there, with no quit";
    }
    eng::Log::Diagnostic("--record: " + failure_ + ". The game goes on without recording.");
}

// Turns a frame's events into lines in the order they came, except moves, which shrink to at most
// one line at the end. If frame 12 brings a press at 100 200 and then a move to 120 210, the file
// gets "12 down 100 200" and "12 move 120 210".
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
                // pointer_ is the last position written to the file, while pointer also follows
                // moves that have not been written. A button line carries its own position, so
                // both agree after it.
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
    // A held button that has not moved since the last written position adds no line.
    if (read && (pointer.x != pointer_.x || pointer.y != pointer_.y)) {
        Write(frame, "move " + Point(pointer));
        pointer_ = pointer;
    }
    Flush(frame);
}

// Records what the session's own script did apart from input. Dumps and screenshots are kept only
// as comments, so a replay does not produce them again.
void Recorder::ScriptLine(uint64_t frame, const ScriptCommand& c) {
    if (!open()) return;
    using K = ScriptCommand::Kind;
    switch (c.kind) {
        case K::SetInt:
            if (!IsScriptWord(c.text)) return Unrecordable("the store write of line " + std::to_string(c.line));
            Write(frame, "set-int " + c.text + " " + std::to_string(c.intValue));
            break;
        case K::SetString:
            if (!IsScriptWord(c.text) || !IsScriptText(c.value))
                return Unrecordable("the store write of line " + std::to_string(c.line));
            Write(frame, c.value.empty() ? "set-string " + c.text : "set-string " + c.text + " " + c.value);
            break;
        case K::Quit:
            Write(frame, "quit");
            // Remembered so that Finish does not write a second quit for the same frame.
            quitAt_ = frame;
            break;
        case K::Dump: Comment(std::to_string(frame) + " dump " + c.text + "  (the session's own output)"); break;
        case K::Screenshot:
            Comment(std::to_string(frame) + " screenshot " + c.text + "  (the session's own output)");
            break;
        default: break;  // input: recorded as the input phase takes it in
    }
    Flush(frame);
}

// Ends the script at the last frame played, so a replay runs as long as the session did: after 600
// frames the closing line is "600 quit". Returns false with the stored reason if any write or the
// close failed.
bool Recorder::Finish(uint64_t lastFrame, std::string& error) {
    if (file_) {
        if (lastFrame > 0 && quitAt_ != lastFrame) Write(lastFrame, "quit");
        Flush(lastFrame);
    }
    // Flush may have closed the file just above, hence the second test of file_. An earlier
    // failure is not overwritten by one at the close.
    if (file_ && std::fclose(file_) != 0 && failure_.empty())
        failure_ = "writing the recording " + path_ + " failed at its close (" + std::strerror(errno) + ")";
    // fclose ends the stream even when it fails, so the pointer must be dropped either way, or the
    // destructor would close it again.
    file_ = nullptr;
    if (failure_.empty()) return true;
    error = failure_;
    return false;
}

}  // namespace app

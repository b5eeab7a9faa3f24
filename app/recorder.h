// --record FILE: the session written as an input script of the runner's own format, so that
// `--script FILE` with the same seed, frame rate and size replays it to the same state.
//
// What goes in, frame by frame: every input event the frames took in, whoever queued it (the
// window, the script, the autoplayer): pointer presses, releases and drags, the back key, focus
// changes; the script's store writes and its quit; and, last, the frame the session ended at, as
// a quit. The save as the session found it comes first, as frame-1 store writes, so a replay on
// an empty save starts from the same progress. The script's dumps and screenshots are outputs,
// not input: they are kept as comments. A header of comments gives the seed, frame rate, size,
// game version and the command that replays the file.
//
// The file only ever ends after a whole line: each call's lines are written and flushed at once,
// and a write that fails (a full disk) is cut back to the last whole line. From then on nothing
// more is recorded; the session goes on and Finish() reports the failure.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/script.h"
#include "engine/core/types.h"
#include "engine/input/input.h"

namespace eng {
class Store;
}

namespace app {

struct RecordingInfo {
    uint64_t seed = 0;
    int fps = 60;                // every frame of the session lasted 1/fps s of game time
    int width = 0, height = 0;   // the picture, screen pixels: the space of every point written
    std::string scene;           // --scene, empty when the session booted
    bool autoplay = false;
    bool window = false;
    std::string ads = "watch";       // --ads and --services: the stand-ins answer the same way
    std::string services = "online"; // in the replay only when they are given the same values
};

class Recorder {
public:
    // Creates `path` and writes the header and the save as it is now (call before the first scene
    // is built). False with `error` when the file cannot be written.
    bool Open(const std::string& path, const RecordingInfo& info, const eng::Store& save, std::string& error);
    ~Recorder();
    Recorder() = default;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    // True while the session is being recorded: opened, and no write has failed yet.
    bool open() const { return file_ != nullptr; }

    // The events of frame `frame` as the input phase took them in.
    void Input(uint64_t frame, const std::vector<eng::InputEvent>& events);
    // A script command of frame `frame`; those that act through the input queue are ignored here
    // (they come back through Input).
    void ScriptLine(uint64_t frame, const ScriptCommand& c);
    // The session ran up to and including `lastFrame`. Closes the file; false with `error` when
    // any write failed (the file then holds the session up to the frame before the failure).
    bool Finish(uint64_t lastFrame, std::string& error);

private:
    void Write(uint64_t frame, const std::string& command);
    void Comment(const std::string& text);
    void Unrecordable(const std::string& what);
    void Flush(uint64_t frame);  // writes the buffered lines; on failure stops recording

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string buffer_;       // whole lines not yet written
    uint64_t written_ = 0;     // bytes of the file known to be written, always after a line end
    std::string failure_;      // why recording stopped; empty while it goes on
    eng::Vec2 pointer_{};  // where a replay's pointer stands after the lines written so far
    bool held_[2] = {false, false};
    uint64_t quitAt_ = 0;  // frame of a quit already written
};

}  // namespace app

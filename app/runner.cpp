/*
 * Plays a script into a session one frame at a time and ends the run cleanly. RunHeadless repeats
 * one cycle: ApplyFrameEvents queues input and writes the store, the runtime runs the frame,
 * ApplyFrameOutputs writes dumps and screenshots, then the reasons to stop are checked. Two lists
 * carry work from frame to frame: releases owed for earlier presses, and screenshots waiting for a
 * drawn picture. Quit signals set a flag that the loop polls, while an atexit handler covers a
 * process that exits from inside a frame.
 */
#include "app/runner.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "app/dump.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/store/store.h"

namespace app {
namespace {

// A world tap or a click is resolved to a screen point when it goes down; its up lands there.
std::map<uint64_t, std::vector<eng::Vec2>> g_pendingUps;
// Screenshots of frames whose picture was held back (a scene settling after a load): the screen
// still shows an earlier picture, and the one that replaces it is the next drawn. They are taken
// there.
std::vector<ScriptCommand> g_heldShots;

std::string LineRef(const ScriptCommand& c) { return "script line " + std::to_string(c.line); }

// A signal handler may portably do little more than write a volatile sig_atomic_t, so it just sets
// the flag. RunHeadless reads it after a frame, which lets the frame in progress finish.
volatile std::sig_atomic_t g_quitSignal = 0;
void OnQuitSignal(int) { g_quitSignal = 1; }

}  // namespace

void InstallQuitSignals() {
    std::signal(SIGINT, OnQuitSignal);
    std::signal(SIGTERM, OnQuitSignal);
    std::signal(SIGHUP, OnQuitSignal);
}

namespace {
Session* g_quitAtExit = nullptr;  // armed by a live QuitHandlersAtExit

// Disarms before calling out, so one arming runs the quit work at most once. NotifyQuit comes
// before the commit so that what the quit handlers store is included in it.
void QuitAtExit() {
    Session* s = g_quitAtExit;
    if (!s) return;
    g_quitAtExit = nullptr;
    s->runtime.NotifyQuit();
    s->store.CommitAtQuit();
}
}  // namespace

// The static makes one atexit registration serve the whole process, however many objects are
// built; the pointer decides whether the handler has anything to do. There is one slot, and a
// destructor empties it, so keep one object alive at a time. The session must outlive it.
QuitHandlersAtExit::QuitHandlersAtExit(Session& s) {
    static const bool registered = std::atexit(QuitAtExit) == 0;
    if (registered) g_quitAtExit = &s;
}

QuitHandlersAtExit::~QuitHandlersAtExit() { g_quitAtExit = nullptr; }

bool QuitSignalled() { return g_quitSignal != 0; }

bool ApplyFrameEvents(const Script& script, uint64_t frame, Session& s, bool& quit, std::string& error) {
    using K = ScriptCommand::Kind;
    // Owed releases go in ahead of the frame's own commands. With clicks at frames 5 and 6, frame
    // 6 queues the up of the first click and then the down of the second, so the two presses stay
    // separate.
    if (auto it = g_pendingUps.find(frame); it != g_pendingUps.end()) {
        for (eng::Vec2 p : it->second) s.input.QueueButton(eng::PointerButton::Primary, false, p);
        g_pendingUps.erase(it);
    }
    for (const ScriptCommand& c : script.At(frame)) {
        if (s.hooks.scriptLine) s.hooks.scriptLine(frame, c);
        switch (c.kind) {
            case K::Down: s.input.QueueButton(eng::PointerButton::Primary, true, {c.x, c.y}); break;
            case K::Up: s.input.QueueButton(eng::PointerButton::Primary, false, {c.x, c.y}); break;
            case K::RDown: s.input.QueueButton(eng::PointerButton::Secondary, true, {c.x, c.y}); break;
            case K::RUp: s.input.QueueButton(eng::PointerButton::Secondary, false, {c.x, c.y}); break;
            case K::Move: s.input.QueueMove({c.x, c.y}); break;
            case K::WorldDown: {
                std::optional<eng::Vec2> p = s.hooks.worldToScreen ? s.hooks.worldToScreen({c.x, c.y}) : std::nullopt;
                // A missing camera is an error that stops the run, unlike a point that maps off
                // any screen, which is logged and skipped.
                if (!p) {
                    error = LineRef(c) + ": world-tap needs a main camera, and there is none to map the point";
                    return false;
                }
                // A world point so far out that its screen point overflows is on no screen: no
                // pointer can press there, and a recording could not write it down.
                if (!std::isfinite(p->x) || !std::isfinite(p->y)) {
                    eng::Log::Diagnostic(LineRef(c) + ": world-tap " + std::to_string(c.x) + " " + std::to_string(c.y) +
                                         ": the point lies beyond any screen position; nothing is pressed");
                    // Leaves before the release is stored, so a press that never happened gets no
                    // up in the next frame.
                    break;
                }
                s.input.QueueButton(eng::PointerButton::Primary, true, *p);
                g_pendingUps[frame + 1].push_back(*p);
                break;
            }
            case K::WorldUp: break;  // queued with its down, at the point the down resolved to
            case K::Back: s.input.QueueBack(); break;
            case K::FocusLost: s.input.QueueFocus(false); break;
            case K::FocusGained: s.input.QueueFocus(true); break;
            case K::Click: {
                if (!s.hooks.buttonCentre) {
                    error = LineRef(c) + ": click " + c.text + ": there is no button named \"" + c.text +
                            "\" (this build has no UI buttons)";
                    return false;
                }
                std::string why;
                std::optional<eng::Vec2> p = s.hooks.buttonCentre(c.text, why);
                if (!p) {
                    error = LineRef(c) + ": click " + c.text + ": " + why;
                    return false;
                }
                // The check is optional: without the hook the press is queued at the button's
                // centre whatever covers it. A press that would miss is logged and the script goes
                // on.
                if (s.hooks.pressReaches && !s.hooks.pressReaches(*p, c.text)) {
                    eng::Log::Diagnostic(LineRef(c) + ": click " + c.text +
                                         ": the button is hidden or covered; nothing is pressed");
                    break;
                }
                s.input.QueueButton(eng::PointerButton::Primary, true, *p);
                g_pendingUps[frame + 1].push_back(*p);
                break;
            }
            // Store writes happen at once, while pointer events wait in the queue for the frame to
            // run. A set-int listed after a click in the same frame is therefore already in the
            // store when that click is handled.
            case K::SetInt: s.store.SetInt(c.text, c.intValue); break;
            case K::SetString: s.store.SetString(c.text, c.value); break;
            // Just raises the flag: later commands of the same frame are still applied, and
            // RunHeadless still runs the frame and its outputs.
            case K::Quit: quit = true; break;
            case K::Dump:
            case K::Screenshot: break;
        }
    }
    return true;
}

namespace {

// Errors name the line of the command itself, which for a held screenshot may belong to an earlier
// frame than the one being run.
bool TakeScreenshot(const ScriptCommand& c, Session& s, std::string& error) {
    if (!s.hooks.screenshot) {
        error = LineRef(c) + ": screenshot: drawing is not available in this build";
        return false;
    }
    std::string why;
    if (!s.hooks.screenshot(c.text, why)) {
        error = LineRef(c) + ": screenshot " + c.text + ": " + why;
        return false;
    }
    return true;
}

// Takes the waiting screenshots in the order they were asked for. The shared list is emptied
// first, so after a failure the remaining ones are dropped and not tried again.
bool FlushHeldScreenshots(Session& s, std::string& error) {
    std::vector<ScriptCommand> shots;
    shots.swap(g_heldShots);
    for (const ScriptCommand& c : shots)
        if (!TakeScreenshot(c, s, error)) return false;
    return true;
}

}  // namespace

bool ApplyFrameOutputs(const Script& script, uint64_t frame, Session& s, std::string& error) {
    // Read once, so the whole frame follows one decision. If shots of frames 10 and 11 were held
    // and frame 12 is drawn, both are taken at 12, before frame 12's own.
    const bool held = s.runtime.pictureHeld();
    if (!held && !FlushHeldScreenshots(s, error)) return false;
    for (const ScriptCommand& c : script.At(frame)) {
        if (c.kind == ScriptCommand::Kind::Dump) {
            std::string why;
            // Dumps do not wait for a held picture; they are written in the frame that asks for
            // them.
            if (!WriteDumpFile(c.text, DumpFrame(s.runtime, &s.store), why)) {
                error = LineRef(c) + ": " + why;
                return false;
            }
        } else if (c.kind == ScriptCommand::Kind::Screenshot) {
            if (held) {
                g_heldShots.push_back(c);
            } else if (!TakeScreenshot(c, s, error)) {
                return false;
            }
        }
    }
    return true;
}

// The lists outlive a run, so they are cleared here: a tap in the last frame of an earlier run
// would otherwise leave its release for this one.
int RunHeadless(const Options& o, const Script* script, Session& s) {
    g_pendingUps.clear();
    g_heldShots.clear();
    // Each frame advances the game by the same step, whatever the wall clock says: at 60 fps, 600
    // frames are 10 seconds of game time. The rate must not be zero.
    const double dt = 1.0 / o.fps;
    std::string error;
    for (uint64_t frame = 1;; ++frame) {
        // Matters for --frames 0, which runs no frame and takes no screenshot but still reaches
        // NotifyQuit. With --frames 3 the loop leaves through the check at the end of frame 3.
        if (o.frames && frame > *o.frames) break;
        bool quit = false;
        if (script && !ApplyFrameEvents(*script, frame, s, quit, error)) {
            std::fprintf(stderr, "hookrun: %s\n", error.c_str());
            return 2;
        }
        s.runtime.Frame(dt, false);
        if (script && !ApplyFrameOutputs(*script, frame, s, error)) {
            std::fprintf(stderr, "hookrun: %s\n", error.c_str());
            return 2;
        }
        const bool last =
            quit || s.runtime.quitRequested() || QuitSignalled() || (o.frames && frame == *o.frames);
        // The session ends on a held picture: what there is now is all there will be.
        if (last && !FlushHeldScreenshots(s, error)) {
            std::fprintf(stderr, "hookrun: %s\n", error.c_str());
            return 2;
        }
        // Comes after the frame's script outputs and any held shots, so it shows the state the
        // session ended in.
        if (last && !o.screenshot.empty()) {
            std::string why;
            if (!s.hooks.screenshot) {
                std::fprintf(stderr, "hookrun: --screenshot: drawing is not available in this build\n");
                return 2;
            }
            if (!s.hooks.screenshot(o.screenshot, why)) {
                std::fprintf(stderr, "hookrun: --screenshot %s: %s\n", o.screenshot.c_str(), why.c_str());
                return 2;
            }
        }
        if (last) break;
    }
    // Running out of frames ends the app like any other quit: the quit handlers run.
    s.runtime.NotifyQuit();
    return 0;
}

}  // namespace app

#pragma once

#include "platform/input_idle.h"
#include "platform/input_trust.h"
#include "platform/panel_windows.h"
#include "platform/synthetic_keys.h"
#include "platform/system_hot_keys.h"
#include "platform/workspace.h"

#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace varnet {

// The desktop services without a display: every answer is held in memory and can be set.

class HeadlessWorkspace : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() const override { return frontmost; }
    bool activate(const RunningApplication& app) override {
        activated.push_back(app);
        frontmost = app;
        return true;
    }
    std::optional<RunningApplication> frontmost;
    std::vector<RunningApplication> activated;
};

class HeadlessInputIdle : public InputIdle {
public:
    double secondsSinceLastInput() const override { return idleSeconds; }
    double idleSeconds = 0;
};

class HeadlessHotKeys : public SystemHotKeys {
public:
    int grab(uint32_t id, uint32_t keyCode, uint32_t modifiers) override;
    void release(uint32_t id) override { m_grabs.erase(id); }
    // Simulates a press of the key as the desktop would report it.
    void press(uint32_t keyCode, uint32_t modifiers);
    // Simulates a desktop that answers later and turns down a grab it accepted at first.
    void refuseLater(uint32_t id, int status);
    // Combinations another client holds.
    std::set<std::pair<uint32_t, uint32_t>> takenByOthers;
    size_t grabCount() const { return m_grabs.size(); }

private:
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> m_grabs;
};

class HeadlessSyntheticKeys : public SyntheticKeys {
public:
    bool post(PasteChord chord) override {
        posted.push_back(chord);
        return true;
    }
    std::vector<PasteChord> posted;
};

class HeadlessInputTrust : public InputTrust {
public:
    bool isTrusted() const override { return trusted; }
    bool prompt() override {
        ++prompts;
        return trusted;
    }
    bool trusted = false;
    int prompts = 0;
};

// Panels without a window manager to ask: focus through Qt alone, never translucent.
class HeadlessPanelWindows : public PanelWindows {
public:
    bool compositing() const override { return false; }
    void keepOutOfTaskbar(QWindow&) override {}
    void activateAsPager(QWindow& window) override;
    bool hasFocus(QWindow& window) override;
};

} // namespace varnet

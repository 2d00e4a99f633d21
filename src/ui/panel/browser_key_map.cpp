#include "ui/panel/browser_key_map.h"

#include <array>

namespace varnet::browserKeyMap {

namespace {

enum class Modifiers {
    any,         // whatever is held
    none,        // nothing held
    control,     // exactly Ctrl
    controlHeld, // Ctrl together with anything else
    alt,         // exactly Alt
};

enum class When { always, grid, selection, preview, queryEmpty };

struct Binding {
    int key;
    Modifiers modifiers;
    When when;
    BrowserCommand command;
    bool repeats = true; // also reacts to auto-repeats of the key
};

// Space toggles the preview only while nothing is typed: otherwise it types a space.
constexpr int kSpaceWhileQueryEmpty = -1;
// Any of the digits 1 to 9.
constexpr int kQuickPickDigit = -2;

const std::array kBindings{
    Binding{Qt::Key_Up, Modifiers::any, When::always, BrowserCommand::moveUp},
    Binding{Qt::Key_Down, Modifiers::any, When::always, BrowserCommand::moveDown},
    Binding{Qt::Key_Left, Modifiers::any, When::grid, BrowserCommand::moveLeft},
    Binding{Qt::Key_Right, Modifiers::any, When::grid, BrowserCommand::moveRight},
    Binding{Qt::Key_Return, Modifiers::any, When::selection, BrowserCommand::activate},
    Binding{Qt::Key_Enter, Modifiers::any, When::selection, BrowserCommand::activate},
    Binding{Qt::Key_Escape, Modifiers::any, When::preview, BrowserCommand::hidePreview},
    Binding{Qt::Key_Escape, Modifiers::any, When::always, BrowserCommand::dismiss},
    Binding{Qt::Key_Space, Modifiers::controlHeld, When::always, BrowserCommand::togglePreview},
    Binding{kSpaceWhileQueryEmpty, Modifiers::none, When::always, BrowserCommand::togglePreview},
    Binding{Qt::Key_Backspace, Modifiers::controlHeld, When::always,
            BrowserCommand::deleteSelection, false},
    Binding{Qt::Key_G, Modifiers::control, When::always, BrowserCommand::toggleMode},
    Binding{Qt::Key_Y, Modifiers::control, When::always, BrowserCommand::togglePreview},
    Binding{Qt::Key_P, Modifiers::control, When::always, BrowserCommand::togglePin},
    // The search field has no pages: Page Up and Down always page through the results.
    Binding{Qt::Key_PageUp, Modifiers::any, When::always, BrowserCommand::pageUp},
    Binding{Qt::Key_PageDown, Modifiers::any, When::always, BrowserCommand::pageDown},
    // Home and End move the text cursor while there is text to move through; with Ctrl, or in
    // an empty field, they go to the first and the last result.
    Binding{Qt::Key_Home, Modifiers::control, When::always, BrowserCommand::moveToFirst},
    Binding{Qt::Key_End, Modifiers::control, When::always, BrowserCommand::moveToLast},
    Binding{Qt::Key_Home, Modifiers::none, When::queryEmpty, BrowserCommand::moveToFirst},
    Binding{Qt::Key_End, Modifiers::none, When::queryEmpty, BrowserCommand::moveToLast},
    Binding{kQuickPickDigit, Modifiers::alt, When::always, BrowserCommand::quickPick},
};

bool modifiersMatch(Modifiers wanted, Qt::KeyboardModifiers held) {
    held &= ~Qt::KeypadModifier;
    switch (wanted) {
    case Modifiers::any:
        return true;
    case Modifiers::none:
        return held == Qt::NoModifier;
    case Modifiers::control:
        return held == Qt::ControlModifier;
    case Modifiers::controlHeld:
        return held.testFlag(Qt::ControlModifier);
    case Modifiers::alt:
        return held == Qt::AltModifier;
    }
    return false;
}

bool keyMatches(const Binding& binding, const BrowserKeyPress& press,
                const BrowserKeyState& state) {
    if (binding.key == kSpaceWhileQueryEmpty)
        return press.key == Qt::Key_Space && state.queryEmpty;
    if (binding.key == Qt::Key_Backspace)
        return isBackspace(press);
    if (binding.key == kQuickPickDigit)
        return press.key >= Qt::Key_1 && press.key <= Qt::Key_9;
    return press.key == binding.key;
}

bool holds(When when, const BrowserKeyState& state) {
    switch (when) {
    case When::always:
        return true;
    case When::grid:
        return state.mode == BrowseMode::grid;
    case When::selection:
        return state.hasSelection;
    case When::preview:
        return state.previewShowing;
    case When::queryEmpty:
        return state.queryEmpty;
    }
    return false;
}

} // namespace

BrowserCommand command(const BrowserKeyPress& press, const BrowserKeyState& state) {
    for (const Binding& binding : kBindings) {
        if (!keyMatches(binding, press, state) ||
            !modifiersMatch(binding.modifiers, press.modifiers))
            continue;
        if (press.autoRepeat && !binding.repeats)
            return BrowserCommand::passOn;
        if (holds(binding.when, state))
            return binding.command;
    }
    return BrowserCommand::passOn;
}

bool isBackspace(const BrowserKeyPress& press) {
    return press.key == Qt::Key_Backspace || press.text == QStringLiteral("\x7f") ||
           press.text == QStringLiteral("\x08");
}

int quickPickIndex(const BrowserKeyPress& press) {
    const Qt::KeyboardModifiers held = press.modifiers & ~Qt::KeypadModifier;
    if (held != Qt::AltModifier || press.key < Qt::Key_1 || press.key > Qt::Key_9)
        return -1;
    return press.key - Qt::Key_1;
}

QString capText(const QKeySequence& keys) {
    QString text = keys.toString(QKeySequence::NativeText);
    // Return reads as its symbol, as on the key itself.
    const QString returnName = QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText);
    if (text.endsWith(returnName))
        text = text.left(text.size() - returnName.size()) + QStringLiteral("\u21b5");
    return text;
}

} // namespace varnet::browserKeyMap

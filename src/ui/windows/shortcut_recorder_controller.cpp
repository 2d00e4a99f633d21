/*
 * Records a new global shortcut through an application-wide event filter that is active from show
 * until dismiss. Key presses reaching the recorder window become a Shortcut passed to attempt,
 * which refuses combinations without Super, Alt or Ctrl and hands the rest to the apply callback;
 * any refusal is kept in m_message and drawn by render. When shortcutStatus reports that the
 * session offers no global shortcut, the same window shows the desktop command and its steps
 * instead, and its Reset button copies the command.
 */
#include "ui/windows/shortcut_recorder_controller.h"

#include "core/key_table.h"
#include "settings/settings.h"
#include "ui/common/shortcut_text.h"
#include "ui/common/window_placement.h"
#include "ui/windows/shortcut_recorder_view.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QWindow>

namespace varnet {

namespace {

// Keys that only change or lock modifiers; one pressed alone is ignored, so the user can hold it
// while reaching for the main key.
bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

} // namespace

ShortcutRecorderController::ShortcutRecorderController(Settings& settings,
                                                       std::function<bool(const Shortcut&)> apply,
                                                       QObject* parent)
    : QObject(parent), m_settings(settings), m_apply(std::move(apply)) {}

ShortcutRecorderController::~ShortcutRecorderController() {
    // The view is created without a parent, so the controller deletes it.
    delete m_window.data();
}

QString ShortcutRecorderController::bareKeyMessage() {
    return QStringLiteral("Include Super, Alt or Ctrl — a bare key would hijack typing.");
}

QString ShortcutRecorderController::unusableKeyMessage() {
    return tr("This key can't be used for the shortcut.");
}

void ShortcutRecorderController::show() {
    // Each showing starts without a refusal message.
    m_message.clear();
    if (!m_window) {
        m_window = new ShortcutRecorderView();
        // The button handlers capture a QPointer and test it before touching the controller.
        const QPointer<ShortcutRecorderController> self(this);
        connect(m_window, &ShortcutRecorderView::resetClicked, this, [self] {
            if (!self)
                return;
            // Reset puts the default shortcut through the same checks as a pressed key; where
            // nothing is recorded here it copies the desktop command instead.
            if (self->recordsHere())
                self->attempt(Shortcut::defaultShortcut());
            else
                QGuiApplication::clipboard()->setText(shortcutBinding::command());
        });
        connect(m_window, &ShortcutRecorderView::cancelClicked, this, [self] {
            if (self)
                self->dismiss();
        });
    }
    render();
    windowPlacement::present(*m_window);
    installMonitor();
}

bool ShortcutRecorderController::recordsHere() const {
    // With no status callback set, recording here is assumed to be offered.
    return !shortcutStatus || shortcutStatus() != shortcutBinding::Status::notOffered;
}

void ShortcutRecorderController::refresh() {
    // Only a visible window is redrawn; a hidden one is redrawn by the next show.
    if (m_window && m_window->isVisible())
        render();
}

void ShortcutRecorderController::render() {
    if (!m_window)
        return;
    // The desktop offers no shortcut of its own, so the window explains how to bind the command
    // instead.
    if (!recordsHere()) {
        m_window->renderBinding(shortcutBinding::command(),
                                shortcutBinding::steps(shortcutBinding::currentDesktop()));
        return;
    }
    // Passes the stored shortcut, the message (empty lets the view show its hint) and a reset
    // label naming the default.
    m_window->render(shortcutText::native(m_settings.shortcut()), m_message,
                     QStringLiteral("Reset to ") +
                         shortcutText::native(Shortcut::defaultShortcut()));
}

void ShortcutRecorderController::installMonitor() {
    // Repeated show calls install the filter only once.
    if (m_listening)
        return;
    qApp->installEventFilter(this);
    m_listening = true;
}

void ShortcutRecorderController::dismiss() {
    // Removes only a filter that was installed, so dismiss may be called more than once.
    if (m_listening) {
        qApp->removeEventFilter(this);
        m_listening = false;
    }
    if (m_window)
        m_window->hide();
}

void ShortcutRecorderController::attempt(const Shortcut& shortcut) {
    // A combination without Super, Alt or Ctrl is refused before apply is ever called.
    if (!shortcut.hasCommandOptionOrControl()) {
        m_message = bareKeyMessage();
        render();
        return;
    }
    // With no apply callback, or when it returns false, the shortcut is reported as taken by
    // another app.
    if (m_apply && m_apply(shortcut)) {
        dismiss();
        return;
    }
    m_message = shortcutText::native(shortcut) +
                QStringLiteral(" is taken by another app. Try a different one.");
    render();
}

bool ShortcutRecorderController::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // ShortcutOverride is handled as well, because Qt sends it ahead of KeyPress so that a key can
    // be claimed before shortcuts see it.
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    // Only while the recorder is the active window; other windows get their keys.
    if (!m_window || QApplication::activeWindow() != m_window.data())
        return QObject::eventFilter(watched, event);
    // A key press on its way to a widget of the window arrives more than once (the window, then
    // the focus widget); only the first counts.
    auto* key = static_cast<QKeyEvent*>(event);
    // Nothing to record here: Escape closes, the buttons get every other key.
    if (!recordsHere()) {
        // Escape is matched only on the window handle, the first of a press's deliveries, so it is
        // acted on once.
        if (type == QEvent::KeyPress && key->key() == Qt::Key_Escape &&
            watched == static_cast<QObject*>(m_window->windowHandle())) {
            dismiss();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    // Accepting the override makes Qt deliver the key as a key press instead of triggering a
    // button's shortcut.
    if (type == QEvent::ShortcutOverride) {
        // Keys are the recorder's, not shortcuts of the buttons.
        key->accept();
        return true;
    }
    // Repeats from a held key and the later copies sent to widgets are swallowed, so each press is
    // tried once and none reaches the buttons.
    if (key->isAutoRepeat() || watched != static_cast<QObject*>(m_window->windowHandle()))
        return true;
    if (key->key() == Qt::Key_Escape) {
        dismiss();
        return true;
    }
    // A modifier alone is swallowed without a message; the combination is read when the main key
    // arrives carrying its modifiers.
    if (isModifierKey(key->key()))
        return true;
    // The keypad flag lets the table give keypad keys codes of their own, separate from the main
    // keys.
    const bool keypad = key->modifiers().testFlag(Qt::KeypadModifier);
    if (const auto code = keyTable::keyCodeForQtKey(key->key(), keypad)) {
        attempt(Shortcut::fromEvent(static_cast<uint16_t>(*code), key->modifiers()));
    } else {
        // A key the stored encoding has no code for cannot be kept, so it is not tried.
        m_message = unusableKeyMessage();
        render();
    }
    // Every key in recording mode is consumed, so none reaches the window's widgets.
    return true;
}

} // namespace varnet

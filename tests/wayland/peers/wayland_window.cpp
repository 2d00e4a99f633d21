// Shows one window with the given Wayland app id and says "shown" once it is mapped, so that
// the compositor reports it as the active application.
// Usage: wayland_window <app id> [--text-field [--terminal]]
// With --text-field the window holds a focused text field instead, and says what reaches it:
// "key <chord>" for each key press ("key Ctrl+V") and "text <content>" for each change. With
// --terminal it pastes on Ctrl+Shift+V (and not on Ctrl+V), as terminal emulators do.
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {

void say(const QString& line) {
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

class Window : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkGreen);
    }
    void exposeEvent(QExposeEvent* event) override {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !m_said) {
            m_said = true;
            say(QStringLiteral("shown"));
        }
    }

private:
    bool m_said = false;
};

class TextField : public QLineEdit {
public:
    explicit TextField(bool terminal) : m_terminal(terminal) {
        connect(this, &QLineEdit::textChanged, this,
                [](const QString& text) { say(QStringLiteral("text ") + text); });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const QKeyCombination chord = event->keyCombination();
        if (!QKeySequence(event->key()).toString().isEmpty() && event->key() != Qt::Key_Control &&
            event->key() != Qt::Key_Shift)
            say(QStringLiteral("key ") + QKeySequence(chord).toString(QKeySequence::PortableText));
        const bool paste = event->matches(QKeySequence::Paste);
        const bool terminalPaste =
            chord == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V);
        if (m_terminal && terminalPaste)
            QLineEdit::paste();
        else if (!(m_terminal && paste))
            QLineEdit::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        say(QStringLiteral("focused"));
    }

private:
    bool m_terminal;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "wayland");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() > 1)
        QGuiApplication::setDesktopFileName(arguments[1]);
    if (!arguments.contains(QStringLiteral("--text-field"))) {
        Window window;
        window.resize(200, 100);
        window.show();
        return QApplication::exec();
    }
    TextField field(arguments.contains(QStringLiteral("--terminal")));
    field.resize(400, 60);
    field.show();
    QTimer shown;
    QObject::connect(&shown, &QTimer::timeout, &field, [&] {
        if (field.windowHandle() && field.windowHandle()->isExposed()) {
            shown.stop();
            say(QStringLiteral("shown"));
        }
    });
    shown.start(20);
    return QApplication::exec();
}

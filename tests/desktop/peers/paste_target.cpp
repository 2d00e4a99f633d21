// A window with a rich-text field. Prints "ready" once it is the active window, then after every
// change a line "text=<plain text>|bold=<0 or 1>".
#include "active_window.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {
bool hasBold(const QTextDocument* document) {
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontWeight() >= QFont::Bold)
                return true;
    return false;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTextEdit field;
    field.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral("Paste Target"));
    field.resize(400, 200);
    QObject::connect(&field, &QTextEdit::textChanged, [&] {
        std::printf("text=%s|bold=%d\n", qUtf8Printable(field.toPlainText()),
                    hasBold(field.document()) ? 1 : 0);
        std::fflush(stdout);
    });
    field.show();
    field.raise();
    field.activateWindow();
    // Asks again now and then: a busy window manager may pass over the first request.
    QTimer check;
    int ticks = 0;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (field.isActiveWindow() && peers::isActiveWindow(field.winId())) {
            check.stop();
            std::printf("ready\n");
            std::fflush(stdout);
        } else if (++ticks % 10 == 0) {
            peers::requestActivation(field.winId());
        }
    });
    check.start(50);
    return QApplication::exec();
}

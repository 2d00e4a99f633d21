// Pastes into a Qt plain-text editor (QPlainTextEdit::paste(), which reads the clipboard as every
// Qt text widget does) and writes the UTF-8 bytes of the editor's text to standard output; exits
// 1 when nothing was pasted. With --clipboard-text it writes QClipboard::text() as it came instead,
// before any editor reads it.
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString text;
    if (app.arguments().contains(QStringLiteral("--clipboard-text"))) {
        text = QApplication::clipboard()->text(QClipboard::Clipboard);
    } else {
        QPlainTextEdit editor;
        editor.paste();
        text = editor.toPlainText();
    }
    if (text.isEmpty())
        return 1;
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return 0;
}

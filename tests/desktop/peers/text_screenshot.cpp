// Writes a PNG "screenshot" of the given lines of text: text_screenshot <out.png> <line>…
#include "ocr/text_image.h"

#include <QFile>
#include <QGuiApplication>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3)
        return 2;
    std::vector<varnet::test::TextRow> rows;
    for (const QString& line : arguments.mid(2))
        rows.push_back({line, 32});
    QFile out(arguments[1]);
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(varnet::test::encode(varnet::test::renderText({1024, 400}, rows), "PNG"));
    return 0;
}

// Shows one window with the given Wayland app id and says "shown" once it is mapped, so that
// the compositor reports it as the active application. Usage: wayland_window <app id>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>
#include <cstdio>

namespace {
class Window : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkGreen);
    }
    void exposeEvent(QExposeEvent* event) override {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !m_said) {
            m_said = true;
            std::printf("shown\n");
            std::fflush(stdout);
        }
    }

private:
    bool m_said = false;
};
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "wayland");
    QGuiApplication app(argc, argv);
    if (argc > 1)
        QGuiApplication::setDesktopFileName(QString::fromUtf8(argv[1]));
    Window window;
    window.resize(200, 100);
    window.show();
    return QGuiApplication::exec();
}

/*
 * Draws a three-quarter arc whose start angle moves 30 degrees every 40 ms. The timer runs only
 * between showEvent and hideEvent, so a hidden spinner costs nothing.
 */
#include "ui/common/busy_spinner.h"

#include <QPainter>

namespace varnet {

BusySpinner::BusySpinner(int size, QWidget* parent) : QWidget(parent), m_size(size) {
    setFixedSize(size, size);
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees make one turn every 480 ms; the modulo keeps the angle within
        // 0 to 330.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = m_size / 8.0;
    painter.setPen(QPen(palette().color(QPalette::WindowText), width, Qt::SolidLine, Qt::RoundCap));
    const QRectF arc = QRectF(rect()).adjusted(width, width, -width, -width);
    // QPainter angles are in sixteenths of a degree, and a negative start turns the arc clockwise.
    // The 270-degree span leaves a quarter gap, and the inset by the pen width keeps the round
    // caps inside the widget.
    painter.drawArc(arc, -m_angle * 16, 270 * 16);
}

void BusySpinner::showEvent(QShowEvent* event) {
    m_timer.start();
    QWidget::showEvent(event);
}

void BusySpinner::hideEvent(QHideEvent* event) {
    m_timer.stop();
    QWidget::hideEvent(event);
}

} // namespace varnet

/*
 * Paints one of four symbols on a 24-unit grid that is scaled to the widget's fixed size. The
 * setters repaint only when a value actually changes. The colour fills the disc or triangle, or
 * strokes the keyboard and its ring, while the marks inside are white.
 */
#include "ui/common/status_symbol.h"

#include <QPainter>
#include <QPainterPath>

namespace varnet {

StatusSymbol::StatusSymbol(Kind kind, int size, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_size(size) {
    setFixedSize(size, size);
    // A translucent background lets the parent show through the corners outside the disc or
    // triangle.
    setAttribute(Qt::WA_TranslucentBackground);
}

void StatusSymbol::setKind(Kind kind) {
    // An unchanged kind returns early, so no repaint is scheduled.
    if (kind == m_kind)
        return;
    m_kind = kind;
    update();
}

void StatusSymbol::setColour(const QColor& colour) {
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

void StatusSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 24-unit grid.
    const qreal unit = m_size / 24.0;
    // With size 48, unit is 2, so grid point 12 lands at pixel 24 and pen widths scale by the same
    // factor.
    painter.scale(unit, unit);
    const QPen white(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    switch (m_kind) {
    case Kind::check: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        // The disc is inset one unit on each side, so the antialiased edge stays inside the
        // widget.
        painter.drawEllipse(QRectF(1, 1, 22, 22));
        QPainterPath mark;
        // The tick runs down from (7, 12.5) to (10.5, 16), then up to (17, 8.5).
        mark.moveTo(7, 12.5);
        mark.lineTo(10.5, 16);
        mark.lineTo(17, 8.5);
        painter.setPen(white);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(mark);
        break;
    }
    case Kind::clock: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(QRectF(1, 1, 22, 22));
        painter.setPen(white);
        // The hands meet at the centre (12, 12): one points straight up, the other down and to the
        // right.
        painter.drawLine(QPointF(12, 12), QPointF(12, 6.5));
        painter.drawLine(QPointF(12, 12), QPointF(16, 14.5));
        break;
    }
    case Kind::warning: {
        QPainterPath triangle;
        triangle.moveTo(12, 2.5);
        triangle.lineTo(22.5, 21);
        triangle.lineTo(1.5, 21);
        triangle.closeSubpath();
        // Stroking the filled triangle in its own colour with round joins rounds its corners.
        painter.setPen(QPen(m_colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(m_colour);
        painter.drawPath(triangle);
        painter.setPen(white);
        painter.drawLine(QPointF(12, 9), QPointF(12, 14));
        painter.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
        // A round-capped point drawn with a 2.6 pen gives the dot under the exclamation stroke.
        painter.drawPoint(QPointF(12, 17.6));
        break;
    }
    case Kind::keyboard: {
        const qreal line = 1.2;
        painter.setPen(QPen(m_colour, line));
        painter.setBrush(Qt::NoBrush);
        // A thin ring replaces the filled disc here, so this symbol has no white marks.
        painter.drawEllipse(QRectF(1, 1, 22, 22));
        painter.drawRoundedRect(QRectF(5.5, 8, 13, 8), 1.5, 1.5);
        painter.setPen(QPen(m_colour, 1.3, Qt::SolidLine, Qt::RoundCap));
        // Key dots start at x = 8 and step by 2.7 units up to the bound of 16.1, along one row at
        // y = 10.6.
        for (qreal x = 8; x <= 16.1; x += 2.7)
            painter.drawPoint(QPointF(x, 10.6));
        // The line below the dots stands for the space bar.
        painter.drawLine(QPointF(9, 13.4), QPointF(15, 13.4));
        break;
    }
    }
}

} // namespace varnet

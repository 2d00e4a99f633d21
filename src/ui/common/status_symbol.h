#pragma once

#include <QColor>
#include <QWidget>

namespace varnet {

// A drawn symbol that tells the state of a window at a glance: a check or a clock in white on a
// coloured disc, a warning triangle, or a keyboard in a ring.
class StatusSymbol : public QWidget {
    Q_OBJECT
public:
    enum class Kind { check, clock, warning, keyboard };

    StatusSymbol(Kind kind, int size, QWidget* parent = nullptr);

    void setKind(Kind kind);
    Kind kind() const { return m_kind; }
    // The disc's (or the triangle's, or the ring's) colour.
    void setColour(const QColor& colour);
    QColor colour() const { return m_colour; }

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    int m_size;
    QColor m_colour = Qt::gray;
};

} // namespace varnet

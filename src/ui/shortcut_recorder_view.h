#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace varnet {

// The shortcut recorder's window: the current shortcut, the hint or the last refusal, and the
// reset and cancel buttons.
class ShortcutRecorderView : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutRecorderView(QWidget* parent = nullptr);

    // resetTitle: the reset button's text, naming the default shortcut.
    void render(const QString& current, const QString& message, const QString& resetTitle);

    QString currentText() const;
    // The refusal when there is one, otherwise the hint.
    QString messageText() const;
    bool showsRefusal() const { return m_showsRefusal; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The hint shown while nothing was refused.
    static QString hint();

signals:
    void resetClicked();
    void cancelClicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    QLabel* m_title;
    QLabel* m_current;
    QLabel* m_message;
    QPushButton* m_reset;
    QPushButton* m_cancel;
    bool m_showsRefusal = false;
};

} // namespace varnet

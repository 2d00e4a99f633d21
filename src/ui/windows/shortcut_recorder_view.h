#pragma once

#include <QFont>
#include <QWidget>

class QLabel;
class QPushButton;

namespace varnet {

// The shortcut recorder's window: the current shortcut, the hint or the last refusal, and the
// reset and cancel buttons.
class ShortcutRecorderView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 220;

    explicit ShortcutRecorderView(QWidget* parent = nullptr);

    // resetTitle: the reset button's text, naming the default shortcut.
    void render(const QString& current, const QString& message, const QString& resetTitle);
    // Where no key can be recorded: the command to bind in the desktop's own settings and the
    // steps there, with "Copy Command" and "Close" in place of the two buttons.
    void renderBinding(const QString& command, const QStringList& steps);
    bool showsBinding() const { return m_showsBinding; }

    QString titleText() const;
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

    QFont m_keysFont;
    QLabel* m_title;
    QLabel* m_current;
    QLabel* m_message;
    QPushButton* m_reset;
    QPushButton* m_cancel;
    bool m_showsRefusal = false;
    bool m_showsBinding = false;
};

} // namespace varnet

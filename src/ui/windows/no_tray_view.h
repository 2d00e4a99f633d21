#pragma once

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace varnet {

// The window for desktops without a tray: how to open the history (the shortcut, or how to
// bind the panel's command in the desktop), that the panel's menu button holds the settings,
// and "Launch at Login", since nothing else would start Varnet again.
class NoTrayView : public QWidget {
    Q_OBJECT
public:
    explicit NoTrayView(QWidget* parent = nullptr);

    // shortcut: the key that opens the panel, when it is in force; otherwise the steps to bind
    // the command instead.
    void render(const QString& shortcut, const QStringList& bindingSteps, bool launchAtLogin);

    QString titleText() const;
    QString explanationText() const;
    // The binding steps as shown, numbered; empty while the shortcut is in force.
    QString stepsText() const;
    QCheckBox* launchAtLoginBox() const { return m_launchAtLogin; }
    QPushButton* doneButton() const { return m_done; }

signals:
    void launchAtLoginToggled(bool enabled);
    void doneClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_explanation;
    QFrame* m_stepsBox;
    QLabel* m_steps;
    QCheckBox* m_launchAtLogin;
    QPushButton* m_done;
};

} // namespace varnet

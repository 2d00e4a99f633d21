#pragma once

#include <QColor>
#include <QDBusVariant>
#include <QObject>
#include <QPalette>
#include <QString>
#include <optional>

namespace varnet {

// The colours and fonts of the panel and the preview, from the desktop palette, following the
// desktop's light or dark scheme: the freedesktop appearance setting where the portal offers it,
// else the palette's window colour.
class PanelTheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor window READ window NOTIFY changed)
    Q_PROPERTY(QColor text READ text NOTIFY changed)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY changed)
    Q_PROPERTY(QColor tertiaryText READ tertiaryText NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor separator READ separator NOTIFY changed)
    Q_PROPERTY(QColor textBackground READ textBackground NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY changed)
    Q_PROPERTY(QString monospaceFamily READ monospaceFamily CONSTANT)
public:
    // The appearance setting's values: 0 no preference, 1 dark, 2 light.
    enum class Scheme { noPreference = 0, dark = 1, light = 2 };

    // Reads the palette now and follows its changes; asks the portal unless told not to.
    explicit PanelTheme(bool askPortal = true, QObject* parent = nullptr);

    // The palette to draw with: the desktop's, or a built-in one of the wanted scheme when the
    // desktop's palette does not follow the scheme the desktop asks for.
    static QPalette effectivePalette(const QPalette& desktop, Scheme scheme);
    static bool isDark(const QPalette& palette);

    void setScheme(Scheme scheme);
    bool dark() const { return isDark(m_palette); }
    QColor window() const { return m_palette.color(QPalette::Window); }
    QColor text() const { return m_palette.color(QPalette::WindowText); }
    QColor secondaryText() const;
    QColor tertiaryText() const;
    QColor accent() const { return m_palette.color(QPalette::Highlight); }
    QColor separator() const;
    QColor textBackground() const { return m_palette.color(QPalette::Base); }
    QString fontFamily() const;
    QString monospaceFamily() const;
    // A colour at another opacity, for the views.
    Q_INVOKABLE QColor alpha(const QColor& colour, double opacity) const;

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void askPortal();
    void update();

    Scheme m_scheme = Scheme::noPreference;
    QPalette m_palette;
};

} // namespace varnet

/*
 * Holds the user's preferences in memory, backed by a QSettings file. The constructor restricts
 * the file's permissions and calls load, which reads each key with a tolerant parser and falls
 * back to defaults for missing or malformed values. Each setter updates its member and writes
 * through store, which syncs and restricts the file again. It then calls the matching
 * std::function if one is set, and emits the Qt signal only when the value really differed. The
 * ignore list is stored sorted and delivered to its callback merged with the always-excluded set.
 */
#include "settings/settings.h"

#include "core/logging.h"
#include "core/private_folder.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>

namespace varnet {

namespace {

// These strings are the keys in the settings file; renaming one makes existing saved values
// unreadable.
const QString kPastesPlainText = QStringLiteral("pastesPlainText");
const QString kMaxItems = QStringLiteral("maxItems");
const QString kHotKeyCode = QStringLiteral("hotKeyCode");
const QString kHotKeyModifiers = QStringLiteral("hotKeyModifiers");
const QString kIgnoredBundleIDs = QStringLiteral("ignoredBundleIDs");
const QString kBindingHelpShown = QStringLiteral("bindingHelpShown");
const QString kTerminalPasteKeys = QStringLiteral("TerminalPasteKeys");
const QString kRecordingPaused = QStringLiteral("recordingPaused");
const QString kTrayHelpShown = QStringLiteral("trayHelpShown");

// A Boolean as it comes back from the file ("true"/"false") or from this run's cache.
std::optional<bool> boolean(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    // Trimmed and case-insensitive, so " TRUE " counts as true. Anything else, such as "1" or
    // "yes", gives nullopt and thus the caller's default.
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

std::optional<qlonglong> integer(const QVariant& value) {
    bool ok = false;
    // A missing key converts to an empty string, and empty or non-numeric text fails toLongLong,
    // so both end in nullopt.
    const qlonglong number = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

// A key code or modifier mask: an integer in 0…4294967295.
std::optional<uint32_t> unsigned32(const QVariant& value) {
    const auto number = integer(value);
    // For example, "-1" and "4294967296" are rejected, while "4294967295" is accepted.
    if (!number || *number < 0 || *number > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t>(*number);
}

} // namespace

Settings::Settings(std::unique_ptr<QSettings> defaults, QSet<QString> alwaysExcluded,
                   QObject* parent)
    : QObject(parent), m_defaults(std::move(defaults)),
      m_alwaysExcluded(std::move(alwaysExcluded)) {
    // The ignore list tells which applications the user has: nobody else reads it. QSettings
    // would create the folder and file with the umask's modes.
    const QString file = m_defaults->fileName();
    // Done before load and before any write, so the file keeps private modes from the first time
    // QSettings touches it.
    privateFolder::ensure(QFileInfo(file).path());
    privateFolder::restrictFile(file);
    load();
}

void Settings::load() {
    if (m_defaults->status() == QSettings::FormatError) {
        // The next write rewrites the file from what could be read; keep the original.
        const QString file = m_defaults->fileName();
        const QString copy = file + QStringLiteral(".corrupt");
        // Any older copy is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(copy);
        QFile::copy(file, copy);
        qCWarning(log::settings, "settings file %s is damaged; a copy is kept as %s",
                  qUtf8Printable(file), qUtf8Printable(copy));
    }

    // A missing or unparsable value leaves plain-text pasting on.
    m_pastesPlainText = boolean(m_defaults->value(kPastesPlainText)).value_or(true);
    m_bindingHelpShown = boolean(m_defaults->value(kBindingHelpShown)).value_or(false);
    m_recordingPaused = boolean(m_defaults->value(kRecordingPaused)).value_or(false);
    m_trayHelpShown = boolean(m_defaults->value(kTrayHelpShown)).value_or(false);

    const QVariant ignored = m_defaults->value(kIgnoredBundleIDs);
    // The file keeps a one-element list as a plain string.
    if (ignored.typeId() == QMetaType::QStringList || ignored.typeId() == QMetaType::QString) {
        for (const QString& id : ignored.toStringList())
            if (!id.isEmpty())
                m_ignoredBundleIDs.insert(id);
    }

    m_defaults->beginGroup(kTerminalPasteKeys);
    for (const QString& app : m_defaults->childKeys())
        m_terminalPasteKeys.insert(app, m_defaults->value(app).toString().trimmed());
    m_defaults->endGroup();

    // A missing key maps to 0 and so takes the default path. Zero, negative values and values
    // above the int range also fall back to kDefaultMaxItems: "0" gives 500, while "2000" gives
    // 2000.
    const auto maxItems = integer(m_defaults->value(kMaxItems)).value_or(0);
    m_maxItems = maxItems > 0 && maxItems <= std::numeric_limits<int>::max()
                     ? static_cast<int>(maxItems)
                     : kDefaultMaxItems;

    // Without a stored key code, m_shortcut keeps its default. A missing modifier key means no
    // modifiers, but a modifier that is present and malformed invalidates the whole shortcut.
    if (m_defaults->contains(kHotKeyCode)) {
        const auto keyCode = unsigned32(m_defaults->value(kHotKeyCode));
        const auto modifiers = m_defaults->contains(kHotKeyModifiers)
                                   ? unsigned32(m_defaults->value(kHotKeyModifiers))
                                   : std::optional<uint32_t>(0);
        // A value that is no key code or mask leaves the default shortcut in force.
        if (keyCode && modifiers)
            m_shortcut = Shortcut{*keyCode, *modifiers};
        else
            qCWarning(log::settings, "stored shortcut is out of range; using %s",
                      qUtf8Printable(m_shortcut.displayString()));
    }
}

void Settings::store(const QString& key, const QVariant& value) {
    m_defaults->setValue(key, value);
    // Syncing right away means a value already set survives a later crash.
    m_defaults->sync();
    // Reapplied after every sync so the file keeps private modes however the write produced it.
    privateFolder::restrictFile(m_defaults->fileName());
    // Only access errors are logged; the in-memory value stays set either way.
    if (m_defaults->status() == QSettings::AccessError)
        qCCritical(log::settings, "settings could not be saved to %s",
                   qUtf8Printable(m_defaults->fileName()));
}

void Settings::setPastesPlainText(bool value) {
    // Compared before assignment: the signal fires only on a real change, while store runs every
    // time.
    const bool changed = value != m_pastesPlainText;
    m_pastesPlainText = value;
    store(kPastesPlainText, value);
    if (changed)
        emit pastesPlainTextChanged();
}

void Settings::setBindingHelpShown(bool value) {
    // This flag has no callback and no signal.
    m_bindingHelpShown = value;
    store(kBindingHelpShown, value);
}

void Settings::setRecordingPaused(bool value) {
    const bool changed = value != m_recordingPaused;
    m_recordingPaused = value;
    store(kRecordingPaused, value);
    if (onRecordingPausedChanged)
        onRecordingPausedChanged(value);
    if (changed)
        emit recordingPausedChanged();
}

void Settings::setTrayHelpShown(bool value) {
    m_trayHelpShown = value;
    store(kTrayHelpShown, value);
}

void Settings::setMaxItems(int value) {
    const bool changed = value != m_maxItems;
    m_maxItems = value;
    store(kMaxItems, value);
    if (onLimitChanged)
        onLimitChanged(value);
    if (changed)
        emit maxItemsChanged();
}

void Settings::setShortcut(const Shortcut& value) {
    const bool changed = value != m_shortcut;
    m_shortcut = value;
    // The key code is set without syncing; the store call on the next line syncs both values
    // together.
    m_defaults->setValue(kHotKeyCode, static_cast<qlonglong>(value.keyCode));
    store(kHotKeyModifiers, static_cast<qlonglong>(value.carbonModifiers));
    if (onShortcutChanged)
        onShortcutChanged(value);
    if (changed)
        emit shortcutChanged();
}

QStringList Settings::sortedIgnoredBundleIDs() const {
    QStringList list(m_ignoredBundleIDs.begin(), m_ignoredBundleIDs.end());
    // Sorting gives a stable order for display and for storage.
    std::sort(list.begin(), list.end());
    return list;
}

void Settings::setIgnoredBundleIDs(const QSet<QString>& value) {
    storeIgnoredBundleIDs(value);
}

void Settings::toggleIgnored(const QString& bundleID) {
    QSet<QString> ids = m_ignoredBundleIDs;
    // remove returns false when the identifier is absent, so one call decides whether to add or
    // remove.
    if (!ids.remove(bundleID))
        ids.insert(bundleID);
    storeIgnoredBundleIDs(ids);
}

void Settings::storeIgnoredBundleIDs(const QSet<QString>& value) {
    const bool changed = value != m_ignoredBundleIDs;
    m_ignoredBundleIDs = value;
    // Sorted, so equal sets are stored alike.
    store(kIgnoredBundleIDs, sortedIgnoredBundleIDs());
    if (onIgnoredAppsChanged)
        onIgnoredAppsChanged(m_alwaysExcluded + m_ignoredBundleIDs);
    if (changed)
        emit ignoredBundleIDsChanged();
}

} // namespace varnet

/*
 * Turns history problems into notices for the user. started reacts to the start-up salvage
 * outcome, while ingestFailed counts save failures in a row and speaks up once per run after the
 * threshold. Each notice is logged, then handed to show, which by default opens a warning box that
 * frees itself when closed and can be replaced or cleared.
 */
#include "app/history_trouble.h"

#include "core/logging.h"
#include "ui/common/window_placement.h"

#include <QMessageBox>

namespace varnet {

namespace {

void showWindow(const QString& text, const QString& details) {
    auto* box =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Varnet"), text, QMessageBox::Ok);
    box->setInformativeText(details);
    // Nothing else owns the box allocated on the heap; it is deleted when the user closes it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Like the application's other windows: centred on the pointer's screen, in front.
    windowPlacement::present(*box);
}

} // namespace

HistoryTrouble::HistoryTrouble() : show(&showWindow) {}

void HistoryTrouble::started(const historySalvage::Outcome& outcome) {
    using State = historySalvage::Outcome::State;
    QString text, details;
    switch (outcome.state) {
    case State::healthy:
        // A healthy start neither logs nor shows anything.
        return;
    case State::recovered:
        text = QStringLiteral("Your clipboard history was damaged");
        // The wording follows the count: 0 gives a new empty history, 1 gives "the one item", 5
        // gives "the 5 items".
        details = outcome.itemsRecovered == 0
                      ? QStringLiteral("Varnet could read nothing from it and started a new, "
                                       "empty history.")
                  : outcome.itemsRecovered == 1
                      ? QStringLiteral("Varnet started a new history with the one item it could "
                                       "still read.")
                      : QStringLiteral("Varnet started a new history with the %1 items it could "
                                       "still read.")
                            .arg(outcome.itemsRecovered);
        details += QStringLiteral(" The damaged file is kept, unchanged, as “%1”.")
                       .arg(outcome.damagedCopy);
        break;
    case State::unwritable:
        text = QStringLiteral("Varnet cannot save your clipboard history");
        details = QStringLiteral("New copies will not be kept until the history can be written "
                                 "again: %1")
                      .arg(outcome.reason);
        break;
    }
    qCInfo(log::app, "history notice: %s", qUtf8Printable(text));
    // When show has been cleared only the log line remains.
    if (show)
        show(text, details);
}

void HistoryTrouble::ingestFailed(const QString& reason) {
    // With kFailuresBeforeNotice at 3, failures one and two return here; the third shows "The last
    // 3 copies". ingestSucceeded resets the streak but not the flag, so later streaks stay silent
    // for the rest of the run.
    if (++m_streak < kFailuresBeforeNotice || m_toldAboutIngests)
        return;
    m_toldAboutIngests = true;
    const QString text = QStringLiteral("Varnet cannot save new copies");
    qCInfo(log::app, "history notice: %s", qUtf8Printable(text));
    if (show)
        show(text, QStringLiteral("The last %1 copies could not be saved to the clipboard "
                                  "history: %2")
                       .arg(m_streak)
                       .arg(reason));
}

} // namespace varnet

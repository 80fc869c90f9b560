/*
 * Builds the Swedish explanation for a port that could not be opened, from the facts in a
 * host::PortProblem. A busy port names its holder when one is known; any other access value is
 * worded as missing permission, followed by the remedies.
 */
#include "port_problem_text.h"

namespace unit_window {

QString PortProblemText(const host::PortProblem& problem) {
  const QString path = QString::fromStdString(problem.path);
  if (problem.access == host::PortAccess::kBusy) {
    // With program "prog" and pid 812 the holder reads "prog (process 812)"; without a program
    // name only "process 812" is left.
    if (problem.holder) {
      const QString process = QStringLiteral("process %1").arg(problem.holder->pid);
      const QString holder = problem.holder->program.empty()
                                 ? process
                                 : QStringLiteral("%1 (%2)").arg(
                                       QString::fromStdString(problem.holder->program), process);
      return QStringLiteral(
                 "%1 är upptagen: %2 håller porten; stäng det programmet och försök igen")
          .arg(path, holder);
    }
    return QStringLiteral(
               "%1 är upptagen: ett annat program håller porten för sig självt; stäng det "
               "programmet (ett terminalprogram, tripbook-unit eller ett annat TripbookUnit) och "
               "försök igen")
        .arg(path);
  }
  const QString group = QString::fromStdString(problem.group);
  QString text = QStringLiteral("ingen behörighet till %1").arg(path);
  // Without an owner the whole parenthesis is left out, rather than shown with gaps.
  if (!problem.owner.empty()) {
    text += QStringLiteral(" (ägare %1, grupp %2, rättigheter %3)")
                .arg(QString::fromStdString(problem.owner), group,
                     QString::fromStdString(problem.mode));
  }
  text += QStringLiteral(
              ": installera udev-regeln %1 (i paketet tripbookfolder), som ger enheten till den "
              "inloggade användaren")
              .arg(QString::fromLatin1(host::kUdevRule));
  // Joining the group is offered only when the host library found that it helps. `%1` stands twice
  // in the text, and one arg call fills both.
  if (problem.join_group_helps) {
    text += QStringLiteral(
                ", eller gå med i gruppen %1 (sudo usermod -aG %1 $USER) och logga in "
                "igen")
                .arg(group);
  }
  return text;
}

}  // namespace unit_window

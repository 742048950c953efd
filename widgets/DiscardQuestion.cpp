#include "widgets/DiscardQuestion.h"

#include <QMessageBox>
#include <QPushButton>

namespace qimtra {

bool AskToDiscard(QWidget* window, const QString& question)
{
    QMessageBox ask(QMessageBox::Question, window->windowTitle(), question, QMessageBox::Cancel, window);
    ask.setObjectName(QStringLiteral("DiscardChanges"));
    QPushButton* discard = ask.addButton(QStringLiteral("&Discard"), QMessageBox::DestructiveRole);
    ask.setDefaultButton(QMessageBox::Cancel);
    ask.exec();
    return ask.clickedButton() == discard;
}

}  // namespace qimtra

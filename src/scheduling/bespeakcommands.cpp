#include "bespeakcommands.h"

#include "base/clock.h"
#include "customers/clientlistform.h"
#include "customers/editclientform.h"
#include "data/columns.h"
#include "data/dm1.h"
#include "scheduling/editbespeakform.h"

using namespace Qt::StringLiterals;

namespace BespeakCommands {

void setNewAppointment(SharedCursor &appointments)
{
    using namespace Column::Appointment;
    const QDateTime start = Clock::now().addDays(1);
    appointments.setValue(Caption, u"【客户预约】"_s);
    appointments.setValue(Start, start);
    appointments.setValue(Finish, start.addSecs(3600));
    appointments.setValue(Rc_Type, 1);
}

void install()
{
    TClientListForm::bespeakCommand = [](int code) {
        SharedCursor *appointments = DM1->ADODataSet8;
        if (!EditBespeakForm)
            return;
        if (code == TClientListForm::NewBespeak) {
            if (DM1->ADODataSet1->currentRow() < 0 || !appointments->append())
                return;
            setNewAppointment(*appointments);
            EditBespeakForm->exec();
        } else if (code == TClientListForm::EditBespeak && appointments->currentRow() >= 0) {
            EditBespeakForm->exec();
        }
    };
    if (EditClientForm) {
        EditClientForm->openBespeakEditor = [] {
            setNewAppointment(*DM1->ADODataSet8);
            EditBespeakForm->exec();
        };
    }
}

} // namespace BespeakCommands

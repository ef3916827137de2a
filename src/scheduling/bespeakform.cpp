#include "bespeakform.h"

#include "base/clock.h"
#include "base/messagebox.h"
#include "data/columns.h"
#include "data/dm1.h"
#include "scheduling/editbespeakform.h"
#include "settings/settings.h"
#include "widgets/datagrid.h"
#include "widgets/named.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString Appointments = u"select * from tb_Client_rc where Rc_Type=1"_s;
} // namespace

TBespeakForm::TBespeakForm(QWidget *parent)
    : ListWindow(parent)
    , m_views(new QButtonGroup(this))
{
    using namespace Column::Appointment;
    setObjectName(u"BespeakForm"_s);
    setWindowTitle(u"客户预约记录"_s);
    setMinimumSize(700, 450);

    // The views in the toolbar's order, each with its number.
    auto *bar = new QHBoxLayout;
    const QList<std::pair<QString, BespeakViews::View>> views{
        {u"全部"_s, BespeakViews::All},      {u"今日"_s, BespeakViews::Today},
        {u"明日"_s, BespeakViews::Tomorrow}, {u"本周"_s, BespeakViews::ThisWeek},
        {u"近期"_s, BespeakViews::Upcoming}, {u"过期"_s, BespeakViews::Expired}};
    for (const auto &[caption, view] : views) {
        auto *button = named(new QToolButton, u"view%1"_s.arg(int(view)));
        button->setText(caption);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumWidth(56);
        m_views->addButton(button, int(view));
        bar->addWidget(button);
    }
    bar->addStretch();
    m_views->setExclusive(true);
    mainLayout()->insertLayout(0, bar);
    connect(m_views, &QButtonGroup::idClicked, this,
            [this](int view) { ChangeBespeak(BespeakViews::View(view)); });

    addCommand({ShowDetails, u"查看详情"_s, QKeySequence(Qt::ALT | Qt::Key_A), {}, Role::Details});
    addCommand({Filter, u"过滤显示"_s, {}, {}, Role::Filter});
    addCommand({Refresh, u"刷新"_s, QKeySequence(Qt::Key_F5), {}, Role::Refresh});
    addCommand({Reset, u"复位"_s, {}, {}, Role::Reset});
    addSeparator();
    addCommand({Print, u"打印记录"_s, {}, {}, Role::Print, 4});
    addCommand({Export, u"导出记录"_s, {}, {}, Role::Export});

    setBaseStatement(Appointments);
    setDetailCursor(DM1->ADODataSet8);
    SharedCursor *list = DM1->Ado_DsRc;
    bind(list, {{Start, u"开始时间"_s, 130, DisplayFormat::DateTime},
                {Finish, u"结束时间"_s, 130, DisplayFormat::DateTime},
                {ClientName, u"客户名称"_s, 150},
                {Caption, u"主题"_s, 200},
                {LinkManName, u"联系人"_s, 80},
                {LinkType, u"联系方式"_s, 80}});
    ChangeBespeak(BespeakViews::All);
}

QToolButton *TBespeakForm::viewButton(BespeakViews::View view) const
{
    return static_cast<QToolButton *>(m_views->button(int(view)));
}

void TBespeakForm::ChangeBespeak(BespeakViews::View view)
{
    SharedCursor *list = cursor();
    const auto show = [list](const QList<FilterCondition> &conditions) {
        list->close();
        return list->setStatement(Appointments, conditions) &&
               list->setSort({{Column::Appointment::Start, Qt::DescendingOrder}}) && list->open();
    };
    m_view = view;
    const bool mondayFirst = readSetting(Setting::WeekStart) != u"0"_s;
    if (!show(BespeakViews::conditions(view, Clock::today(), mondayFirst,
                                       readIntSetting(Setting::TermDays)))) {
        MessageBoxes::show(u"错误"_s, u"数据库操作出现意外错误！"_s, MessageIcon::Critical);
        m_view = BespeakViews::All;
        show({});
    }
    viewButton(m_view)->setChecked(true);
}

bool TBespeakForm::resetList()
{
    dataGrid()->clearFilters();
    ChangeBespeak(BespeakViews::All);
    return true;
}

void TBespeakForm::showDetails()
{
    if (EditBespeakForm)
        EditBespeakForm->exec();
}

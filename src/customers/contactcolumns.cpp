#include "contactcolumns.h"

#include "data/columns.h"

using namespace Qt::StringLiterals;

QList<GridColumn> contactColumns()
{
    using namespace Column::LinkMan;
    return {{MostlyLinkMan, u"主联系人"_s, 60, DisplayFormat::Truth},
            {Duty, u"职务"_s, 80},
            {Branch, u"部门"_s, 80},
            {Email, u"电子邮件"_s, 140},
            {HomeAddress, u"家庭地址"_s, 160},
            {OfficeTEL, u"办公电话"_s, 110},
            {MobileTEL, u"手机"_s, 110},
            {HomeTEL, u"家庭电话"_s, 110},
            {FAX, u"传真"_s, 110},
            {Birthday, u"生日"_s, 90, DisplayFormat::Date}};
}

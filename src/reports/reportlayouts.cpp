/*
 * Builds the fixed report layouts, each a ReportLayout whose rows hold cells placed on a
 * nine-column grid by first and last column, both inclusive. Small helpers build the cells and
 * rows so that each layout reads like the printed form. Most layouts fill only the master rows
 * printed for each record. sell also has a detail header, detail rows and a footer, and log is a
 * table with column headings. byName builds each layout in turn and returns the first whose name
 * matches, and masterFields flattens a layout's master rows into its fields, each named by the
 * label before it, by its own caption, or by a column heading.
 */
#include "reportlayout.h"

using namespace Qt::StringLiterals;

namespace {

using Kind = ReportCell::Kind;

// The braces fill ReportCell in member order: kind, first column, last column, then the text
// printed as is.
ReportCell label(const QString &text, int first, int last)
{
    return {Kind::Label, first, last, text};
}

// The cell's text stays empty so that masterFields names the field by the label before it or by
// its data name; format and pattern are passed on unchanged.
ReportCell field(const QString &name, int first, int last,
                 DisplayFormat format = DisplayFormat::Plain, const QString &pattern = {})
{
    return {Kind::Field, first, last, {}, name, format, pattern};
}

// A field printed without a label before it: its caption in a spreadsheet.
ReportCell captioned(ReportCell cell, const QString &caption)
{
    // masterFields keeps this text only when no label comes straight before the field. In visit,
    // the label before Dates is used up by Dates, so Times keeps its caption.
    cell.text = caption;
    return cell;
}

// A row's height is lines × LineHeight + RowPadding, so a two-line row takes 2 × 12.5 + 4 = 29
// points.
ReportRow row(QList<ReportCell> cells, int lines = 1)
{
    return {std::move(cells), lines};
}

// The first row of every record: its running number after the text.
ReportRow lineNumber(const QString &text)
{
    // The eighth member marks the cell as a heading, which the painter sets in bold. The cell
    // spans all nine columns, and client passes empty text here.
    return row({{Kind::LineNumber, 1, 9, text, {}, DisplayFormat::Plain, {}, true}});
}

// "YYYY年MM月DD日  DDDD" and "yyyy年MM月dd日　DDDD　HH:MM:SS" in Qt's notation.
const QString LongDate = u"yyyy年MM月dd日  dddd"_s;
const QString LongDateTime = u"yyyy年MM月dd日\u3000dddd\u3000HH:mm:ss"_s;
// "￥###,##0.#0" and "###,##0".
const QString Yuan = u"￥%1"_s;

// The customer name row is a Field cell that already has text and is marked as a heading, so
// masterFields keeps that text as its name. The address and remark rows are two lines tall, so
// long text can wrap.
ReportLayout client()
{
    // The first value is the name that byName and names() match on.
    ReportLayout l{u"Client"_s, u"客户资料列表"_s};
    l.master = {
        lineNumber({}),
        row({{Kind::Field, 1, 9, u"客户名称"_s, u"CoName"_s, DisplayFormat::Plain, {}, true}}),
        row({label(u"代码："_s, 1, 1), field(u"ID"_s, 2, 3), label(u"客户类型："_s, 4, 4),
             field(u"ClientTypes"_s, 5, 6), label(u"客户等级："_s, 7, 7),
             field(u"ClientTier"_s, 8, 9)}),
        row({label(u"所属区域："_s, 1, 1), field(u"Area"_s, 2, 3), label(u"地区："_s, 4, 4),
             field(u"Region"_s, 5, 6), label(u"邮编："_s, 7, 7), field(u"Postalcode"_s, 8, 9)}),
        row({label(u"通讯地址："_s, 1, 1), field(u"Address"_s, 2, 9)}, 2),
        row({label(u"联系电话："_s, 1, 1), field(u"TEL"_s, 2, 5), label(u"传真："_s, 6, 6),
             field(u"FAX"_s, 7, 9)}),
        row({label(u"公司主页："_s, 1, 1), field(u"WEBs"_s, 2, 5), label(u"E-Mail："_s, 6, 6),
             field(u"EMail"_s, 7, 9)}),
        row({label(u"公司概况："_s, 1, 1), field(u"Remark"_s, 2, 9)}, 2),
    };
    return l;
}

// The first field has no label before it in its row, so its caption is the only name masterFields
// can give it.
ReportLayout linkMan()
{
    ReportLayout l{u"LinkMan"_s, u"客户联系人资料"_s};
    l.master = {
        lineNumber(u"编号："_s),
        row({captioned(field(u"LinkManID"_s, 1, 3), u"姓名"_s), label(u"所属公司："_s, 4, 4),
             field(u"ClientName"_s, 5, 9)}),
        row({label(u"主联系人："_s, 1, 1), field(u"MostlyLinkMan"_s, 2, 3, DisplayFormat::Truth),
             label(u"职务："_s, 4, 4), field(u"Duty"_s, 5, 6), label(u"部门："_s, 7, 7),
             field(u"Branch"_s, 8, 9)}),
        row({label(u"办公电话："_s, 1, 1), field(u"OfficeTEL"_s, 2, 3), label(u"移动电话:"_s, 4, 4),
             field(u"MobileTEL"_s, 5, 6), label(u"家庭电话："_s, 7, 7), field(u"HomeTEL"_s, 8, 9)}),
        row({label(u"传真："_s, 1, 1), field(u"FAX"_s, 2, 3), label(u"E-Mail："_s, 4, 4),
             field(u"Email"_s, 5, 9)}),
        row({label(u"生日："_s, 1, 1), field(u"Birthday"_s, 2, 3, DisplayFormat::Date),
             label(u"通讯地址："_s, 4, 4), field(u"HomeAddress"_s, 5, 9)}),
        row({label(u"备注："_s, 1, 1), field(u"Remark"_s, 2, 9)}, 2),
    };
    return l;
}

// The date uses the long pattern with the weekday, and the time beside it is named by its own
// caption.
ReportLayout visit()
{
    ReportLayout l{u"Visit"_s, u"客户拜访记录"_s};
    l.master = {
        lineNumber(u"编号："_s),
        row({{Kind::Field, 1, 9, u"客户名称"_s, u"ClientName"_s, DisplayFormat::Plain, {}, true}}),
        row({label(u"主题："_s, 1, 1), field(u"Motif"_s, 2, 6), label(u"联系方式："_s, 7, 7),
             field(u"RelationMode"_s, 8, 9)}),
        row({label(u"联系时间："_s, 1, 1), field(u"Dates"_s, 2, 4, DisplayFormat::Date, LongDate),
             captioned(field(u"Times"_s, 5, 6, DisplayFormat::Time), u"时间"_s),
             label(u"联系人："_s, 7, 7), field(u"Principal"_s, 8, 9)}),
        row({label(u"我方人员："_s, 1, 1), field(u"Personnel"_s, 2, 9)}),
        row({label(u"主要内容："_s, 1, 1), field(u"Remark"_s, 2, 9)}, 2),
    };
    return l;
}

// Finish gives its own pattern instead of LongDate, so its date and time fit in columns five to
// nine.
ReportLayout bespeak()
{
    ReportLayout l{u"Bespeak"_s, u"客户预约记录"_s};
    l.master = {
        lineNumber(u"编号："_s),
        row({label(u"客户名称："_s, 1, 1), field(u"ClientName"_s, 2, 4),
             label(u"相关主题："_s, 5, 5), field(u"Caption"_s, 6, 9)}),
        row({label(u"联系方式："_s, 1, 1), field(u"LinkType"_s, 2, 4), label(u"联系人："_s, 5, 5),
             field(u"LinkManName"_s, 6, 9)}),
        row({label(u"联系时间："_s, 1, 1), field(u"Start"_s, 2, 4, DisplayFormat::Date, LongDate),
             captioned(field(u"Finish"_s, 5, 9, DisplayFormat::DateTime, u"yyyy-MM-dd HH:mm"_s),
                       u"结束时间"_s)}),
        row({label(u"备注："_s, 1, 1), field(u"Message"_s, 2, 9)}, 2),
    };
    return l;
}

ReportLayout product()
{
    ReportLayout l{u"Product"_s, u"产品目录"_s};
    l.master = {
        lineNumber(u"编号："_s),
        row({label(u"产品代码："_s, 1, 1), field(u"ID"_s, 2, 3), label(u"产品名称："_s, 4, 4),
             field(u"ProductName"_s, 5, 9)}),
        row({label(u"单位："_s, 1, 1), field(u"Unit"_s, 2, 3), label(u"规格："_s, 4, 4),
             field(u"Spec"_s, 5, 9)}),
        row({label(u"成本价："_s, 1, 1), field(u"CostPrice"_s, 2, 3, DisplayFormat::Money),
             label(u"销售价："_s, 4, 4), field(u"Price"_s, 5, 9, DisplayFormat::Money)}),
        row({label(u"备注："_s, 1, 1), field(u"Remark"_s, 2, 9)}, 2),
    };
    return l;
}

// This is the only layout with detail rows, so ReportPages walks it record by record instead of
// dividing the page evenly.
ReportLayout sell()
{
    ReportLayout l{u"SELL"_s, u"产品销售记录"_s};
    l.master = {
        lineNumber(u"编号："_s),
        row({label(u"订单号："_s, 1, 1), field(u"OrderFormID"_s, 2, 3),
             label(u"客户名称："_s, 4, 4), field(u"ClientName"_s, 5, 9)}),
        row({label(u"开单日期："_s, 1, 1), field(u"SellDate"_s, 2, 3, DisplayFormat::Date),
             label(u"操作员："_s, 4, 4), field(u"Operator"_s, 5, 9)}),
        row({label(u"备注："_s, 1, 1), field(u"Remark"_s, 2, 9)}),
    };
    // When a record runs over more than one page, pagination counts this header with the master
    // rows and repeats it at the top of each later page.
    l.detailHeader = {row({{Kind::Label, 1, 9, u"销售明细"_s, {}, {}, {}, true}})};
    l.detail = {
        row({label(u"产品代码："_s, 1, 1), field(u"ID"_s, 2, 3), label(u"产品名称："_s, 4, 4),
             field(u"ProductName"_s, 5, 6), label(u"规格："_s, 7, 7), field(u"Spec"_s, 8, 9)}),
        row({label(u"单位："_s, 1, 1), field(u"Unit"_s, 2, 3), label(u"单价："_s, 4, 4),
             field(u"UnitPrice"_s, 5, 6, DisplayFormat::Money, Yuan), label(u"数量："_s, 7, 7),
             field(u"Number"_s, 8, 9, DisplayFormat::Number)}),
        row({label(u"折扣率："_s, 1, 1), field(u"Agio"_s, 2, 3), label(u"总金额："_s, 4, 4),
             field(u"Money"_s, 5, 9, DisplayFormat::Money, Yuan)}),
    };
    // The OrderTotal cell names the Money detail field it stands for. The empty row adds one blank
    // line of 16.5 points after each order.
    l.footer = {
        row({{Kind::OrderTotal, 1, 9, u"本订单总金额为："_s, u"Money"_s, DisplayFormat::Money, Yuan,
              true}}),
        row({}),
    };
    return l;
}

// table turns off the gap between records during pagination, so the rows follow one another like a
// grid.
ReportLayout log()
{
    ReportLayout l{u"LOG"_s, u"系统登陆日志"_s};
    l.table = true;
    // Headings are Label cells marked as headings, so the painter draws them bold in the main ink
    // instead of the lighter label ink.
    const auto heading = [](const QString &text, int first, int last) {
        return ReportCell{Kind::Label, first, last, text, {}, {}, {}, true};
    };
    // masterFields renames the master fields from these headings, matching them by position.
    l.columnHeadings = {row(
        {heading(u"用户名"_s, 1, 3), heading(u"登陆时间"_s, 4, 6), heading(u"退出时间"_s, 7, 9)})};
    l.master = {row({field(u"UserName"_s, 1, 3),
                     field(u"LoadDate"_s, 4, 6, DisplayFormat::DateTime, LongDateTime),
                     field(u"OutDate"_s, 7, 9, DisplayFormat::DateTime, LongDateTime)})};
    return l;
}

} // namespace

// Only Label and Field cells count, so LineNumber and OrderTotal cells are skipped. Each field
// takes the label most recently met in its own row. For example, "代码：" followed by ID gives a
// field named "代码", with both the full-width and the ASCII colon removed.
QList<ReportCell> ReportLayout::masterFields() const
{
    QList<ReportCell> fields;
    for (const ReportRow &r : master) {
        QString before;
        for (const ReportCell &c : r.cells) {
            if (c.kind == ReportCell::Kind::Label) {
                before = c.text;
            } else if (c.kind == ReportCell::Kind::Field) {
                ReportCell f = c;
                // exchange also clears the label, so a second field after one label does not reuse
                // it and falls back to its own caption or its data name.
                const QString label = std::exchange(before, {});
                if (!label.isEmpty())
                    f.text = QString(label).remove(u'：').remove(u':');
                // A field with neither a label nor a caption is named after its data column.
                if (f.text.isEmpty())
                    f.text = f.field;
                fields << f;
            }
        }
    }
    // A table's fields are named by its headings.
    if (!columnHeadings.isEmpty()) {
        // Fields and headings are paired by index up to the shorter list. In log, UserName,
        // LoadDate and OutDate take the three headings; any extra fields keep their names.
        const QList<ReportCell> &headings = columnHeadings.constFirst().cells;
        for (qsizetype i = 0; i < fields.size() && i < headings.size(); ++i)
            fields[i].text = headings[i].text;
    }
    return fields;
}

// Every layout is built until one matches, so the order of this list does not affect the result.
// An unknown name returns a default-constructed layout.
ReportLayout ReportLayouts::byName(const QString &name)
{
    using Make = ReportLayout (*)();
    static const QList<Make> all{client, linkMan, visit, bespeak, sell, product, log};
    for (Make make : all) {
        ReportLayout l = make();
        if (l.name == name)
            return l;
    }
    return {};
}

QStringList ReportLayouts::names()
{
    // byName can only find a name listed here if some layout function sets exactly that name.
    return {u"Client"_s, u"LinkMan"_s, u"Visit"_s, u"Bespeak"_s, u"SELL"_s, u"Product"_s, u"LOG"_s};
}

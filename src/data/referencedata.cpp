/*
 * Builds the rows a new database is seeded with, and writes them through prepared inserts. The 34
 * provinces take IDs 1 to 34 from the order of a fixed table. Their cities and area codes come
 * from asking libphonenumber's offline geocoder about one sample number per area code, then
 * matching the place it names to a province by its full or short name. install writes provinces
 * first, then cities that refer to a province by that ID, then the caption-to-column pairs and the
 * category lists, stopping at the first insert that fails.
 */
#include "referencedata.h"

#include <QSqlError>
#include <QSqlQuery>

#include <phonenumbers/geocoding/phonenumber_offline_geocoder.h>
#include <phonenumbers/phonenumberutil.h>

using namespace Qt::StringLiterals;
using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberOfflineGeocoder;
using i18n::phonenumbers::PhoneNumberUtil;

namespace {

// A province's full name, and the shorter prefix a geocoded place may begin with instead;
// provinces() tries the full one first.
struct ProvinceName
{
    QString full;
    QString shortName; // as the geocoder writes it
};

// Province-level divisions in their customary order; the order gives the IDs.
const QList<ProvinceName> &provinceNames()
{
    // Built once on the first call. An entry's position plus one is the ID that provinces() gives
    // and install writes, so moving an entry changes the IDs stored for it and for its cities.
    static const QList<ProvinceName> names = {
        {u"北京市"_s, u"北京"_s},           {u"天津市"_s, u"天津"_s},
        {u"河北省"_s, u"河北"_s},           {u"山西省"_s, u"山西"_s},
        {u"内蒙古自治区"_s, u"内蒙古"_s},   {u"辽宁省"_s, u"辽宁"_s},
        {u"吉林省"_s, u"吉林"_s},           {u"黑龙江省"_s, u"黑龙江"_s},
        {u"上海市"_s, u"上海"_s},           {u"江苏省"_s, u"江苏"_s},
        {u"浙江省"_s, u"浙江"_s},           {u"安徽省"_s, u"安徽"_s},
        {u"福建省"_s, u"福建"_s},           {u"江西省"_s, u"江西"_s},
        {u"山东省"_s, u"山东"_s},           {u"河南省"_s, u"河南"_s},
        {u"湖北省"_s, u"湖北"_s},           {u"湖南省"_s, u"湖南"_s},
        {u"广东省"_s, u"广东"_s},           {u"广西壮族自治区"_s, u"广西"_s},
        {u"海南省"_s, u"海南"_s},           {u"重庆市"_s, u"重庆"_s},
        {u"四川省"_s, u"四川"_s},           {u"贵州省"_s, u"贵州"_s},
        {u"云南省"_s, u"云南"_s},           {u"西藏自治区"_s, u"西藏"_s},
        {u"陕西省"_s, u"陕西"_s},           {u"甘肃省"_s, u"甘肃"_s},
        {u"青海省"_s, u"青海"_s},           {u"宁夏回族自治区"_s, u"宁夏"_s},
        {u"新疆维吾尔自治区"_s, u"新疆"_s}, {u"台湾省"_s, u"台湾"_s},
        {u"香港特别行政区"_s, u"香港"_s},   {u"澳门特别行政区"_s, u"澳门"_s},
    };
    return names;
}

// Area codes in use: 010, 020-029 and 0310-0999. libphonenumber's offline
// geocoder names the place of each ("广东省深圳市", "北京市",
// "辽宁省沈阳市、铁岭市、抚顺市"); the first place named is the city.
QList<QPair<QString, QString>> geocodedAreaCodes()
{
    // A shared singleton from the library, not owned or freed here.
    const PhoneNumberUtil *util = PhoneNumberUtil::GetInstance();
    const PhoneNumberOfflineGeocoder geocoder;
    const icu::Locale chinese("zh", "CN");
    QList<QPair<QString, QString>> result;
    // The candidates are 10, then 20 to 29, then 310 to 999: 1 + 10 + 690 = 701 codes.
    QList<int> codes{10};
    for (int c = 20; c <= 29; ++c)
        codes << c;
    for (int c = 310; c <= 999; ++c)
        codes << c;
    for (int code : codes) {
        // The eight-digit subscriber is tried first. The seven-digit one is tried only when the
        // first does not parse, is not a valid number or has no place name; break ends the loop
        // after the first success.
        for (const char *subscriber : {"23456789", "2345678"}) {
            PhoneNumber number;
            // A national number with its trunk 0: code 10 gives "01023456789", code 755 gives
            // "075523456789".
            const std::string text = "0" + std::to_string(code) + subscriber;
            if (util->Parse(text, "CN", &number) != PhoneNumberUtil::NO_PARSING_ERROR ||
                !util->IsValidNumber(number))
                continue;
            const std::string place = geocoder.GetDescriptionForNumber(number, chinese);
            // A code with no valid sample or no description is skipped. The result has at most one
            // entry per code, and can have fewer than 701.
            if (place.empty())
                continue;
            // The area code is kept as text with its leading 0, e.g. "0755", as City::areaCode
            // expects.
            result.append({u"0"_s + QString::number(code), QString::fromStdString(place)});
            break;
        }
    }
    return result;
}

} // namespace

// Every province is listed, with its ID, even when no area code maps to it; its cities list then
// stays empty.
QList<ReferenceData::Province> ReferenceData::provinces()
{
    QList<Province> result;
    const QList<ProvinceName> &names = provinceNames();
    for (int i = 0; i < names.size(); ++i)
        result.append({i + 1, names[i].full, {}});

    // The first province whose name begins the place takes the city. A place that matches no
    // province is dropped.
    for (const auto &[code, place] : geocodedAreaCodes()) {
        for (int i = 0; i < names.size(); ++i) {
            const ProvinceName &p = names[i];
            QString rest;
            // The full name is tried before the short one. For "广东省深圳市" the full name leaves
            // "深圳市", where the short name "广东" would leave "省深圳市".
            if (place.startsWith(p.full))
                rest = place.mid(p.full.size());
            else if (place.startsWith(p.shortName))
                rest = place.mid(p.shortName.size());
            else
                continue;
            // Only the text before the first '、' is kept: "沈阳市、铁岭市、抚顺市" gives "沈阳市".
            QString city = rest.section(u'、', 0, 0).trimmed();
            // A place that is only the province's full name, such as "北京市", leaves nothing after
            // it.
            if (city.isEmpty())
                city = p.full; // the municipalities are their own city
            // Index i of result is the same province as index i of names, because result was
            // filled in that order.
            result[i].cities.append({city, code});
            break;
        }
    }
    return result;
}

// Pairs each table's Chinese caption with its column name. Each add call appends one row per pair,
// in the order written.
QList<ReferenceData::Transform> ReferenceData::transforms()
{
    QList<Transform> rows;
    auto add = [&rows](const QString &table, std::initializer_list<QPair<QString, QString>> pairs) {
        for (const auto &[caption, column] : pairs)
            rows.append({table, caption, column});
    };
    add(u"ClientData"_s, {{u"代号"_s, u"ID"_s},
                          {u"公司名称"_s, u"CoName"_s},
                          {u"客户等级"_s, u"ClientTier"_s},
                          {u"客户类型"_s, u"ClientTypes"_s},
                          {u"联系地址"_s, u"Address"_s},
                          {u"邮编"_s, u"Postalcode"_s},
                          {u"地区"_s, u"Area"_s},
                          {u"城市"_s, u"Region"_s},
                          {u"联系电话"_s, u"TEL"_s},
                          {u"传真"_s, u"FAX"_s},
                          {u"电子邮件"_s, u"EMail"_s},
                          {u"主页"_s, u"WEBs"_s}});
    add(u"LinkMan"_s, {{u"客户名称"_s, u"ClientName"_s},
                       {u"联系人"_s, u"LinkManID"_s},
                       {u"职务"_s, u"Duty"_s},
                       {u"部门"_s, u"Branch"_s},
                       {u"电子邮件"_s, u"Email"_s},
                       {u"办公电话"_s, u"OfficeTEL"_s},
                       {u"手机"_s, u"MobileTEL"_s},
                       {u"家庭电话"_s, u"HomeTEL"_s},
                       {u"家庭住址"_s, u"HomeAddress"_s},
                       {u"传真"_s, u"FAX"_s},
                       {u"生日"_s, u"Birthday"_s}});
    add(u"ClientVisit"_s, {{u"日期"_s, u"Dates"_s},
                           {u"主题"_s, u"Motif"_s},
                           {u"客户名称"_s, u"ClientName"_s},
                           {u"联系方式"_s, u"RelationMode"_s},
                           {u"我方人员"_s, u"Personnel"_s},
                           {u"负责人"_s, u"Principal"_s}});
    add(u"ProductInfo"_s, {{u"产品代码"_s, u"ID"_s},
                           {u"产品名称"_s, u"ProductName"_s},
                           {u"规格"_s, u"Spec"_s},
                           {u"单位"_s, u"Unit"_s},
                           {u"销售价"_s, u"Price"_s},
                           {u"成本价"_s, u"CostPrice"_s},
                           {u"销量"_s, u"SellNumber"_s}});
    add(u"ProductSell"_s, {{u"订单号"_s, u"OrderFormID"_s},
                           {u"客户名称"_s, u"ClientName"_s},
                           {u"开单日期"_s, u"SellDate"_s},
                           {u"操作员"_s, u"Operator"_s}});
    add(u"tb_Client_rc"_s, {{u"开始时间"_s, u"Start"_s},
                            {u"结束时间"_s, u"Finish"_s},
                            {u"客户名称"_s, u"ClientName"_s},
                            {u"主题"_s, u"Caption"_s},
                            {u"联系人"_s, u"LinkManName"_s},
                            {u"联系方式"_s, u"LinkType"_s},
                            {u"地点"_s, u"Location"_s},
                            {u"备注"_s, u"Message"_s}});
    return rows;
}

// Category list names with their items, one row per item, in the order written.
QList<ReferenceData::SortEntry> ReferenceData::sortEntries()
{
    QList<SortEntry> rows;
    auto add = [&rows](const QString &list, const QStringList &items) {
        for (const QString &item : items)
            rows.append({list, item});
    };
    add(u"联系方式"_s, {u"会面"_s, u"电话联系"_s, u"事务"_s, u"活动"_s});
    add(u"客户类型"_s, {u"代理商"_s, u"经销商"_s, u"最终用户"_s, u"合作伙伴"_s});
    add(u"职务设置"_s, {u"总经理"_s, u"经理"_s, u"主管"_s, u"职员"_s});
    add(u"部门设置"_s, {u"总经理办公室"_s, u"销售部"_s, u"采购部"_s, u"财务部"_s, u"技术部"_s});
    return rows;
}

bool ReferenceData::install(QSqlDatabase db, QString *error)
{
    QSqlQuery q(db);
    // Binds the values by position from 0 and executes the query prepared last. On failure it
    // copies the driver's message into *error, so error must not be null.
    auto run = [&](const QVariantList &values) {
        for (qsizetype i = 0; i < values.size(); ++i)
            q.bindValue(int(i), values[i]);
        if (q.exec())
            return true;
        *error = q.lastError().text();
        return false;
    };

    if (!q.prepare(u"INSERT INTO ZoneInfo_Sf (ID, SfName) VALUES (?, ?)"_s))
        return run({});
    // Computed once, so the province IDs bound for the cities are the same ones inserted just
    // before.
    const QList<Province> all = provinces();
    for (const Province &p : all) {
        if (!run({p.id, p.name}))
            return false;
    }
    // Cities come after provinces because each carries its province's ID in Z_Sfid. The fourth
    // column, Z_yb, is bound to an empty QString. A failure of this prepare is not checked here;
    // the statement's failure shows when run executes it.
    q.prepare(u"INSERT INTO ZoneInfo_Cs (Z_Sfid, Z_csmc, Z_dhqh, Z_yb) VALUES (?, ?, ?, ?)"_s);
    for (const Province &p : all) {
        for (const City &c : p.cities) {
            if (!run({p.id, c.name, c.areaCode, QString()}))
                return false;
        }
    }
    q.prepare(u"INSERT INTO Transforms (Tables, TransformFields, Fields) VALUES (?, ?, ?)"_s);
    for (const Transform &t : transforms()) {
        if (!run({t.table, t.caption, t.column}))
            return false;
    }
    q.prepare(u"INSERT INTO Sort (Sorts, Items) VALUES (?, ?)"_s);
    for (const SortEntry &s : sortEntries()) {
        if (!run({s.list, s.item}))
            return false;
    }
    return true;
}

#include "demodata.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

using namespace Qt::StringLiterals;

DemoData::DemoData(SqlEngine engine, const Scale &scale)
    : m_engine(engine)
    , m_scale(scale)
{}

QString DemoData::pick(const QStringList &items, const QString &index) const
{
    QString sql = u"(CASE ((%1) % %2)"_s.arg(index).arg(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        sql += u" WHEN %1 THEN '%2'"_s.arg(i).arg(items[i]);
    return sql + u" END)"_s;
}

QString DemoData::pad(const QString &number, int width) const
{
    if (m_engine == SqlEngine::PostgreSQL)
        return u"lpad((%1)::text, %2, '0')"_s.arg(number).arg(width);
    return u"substr('%1' || (%2), -%3, %3)"_s.arg(QString(width, u'0'), number).arg(width);
}

QString DemoData::dateTime(const QString &base, const QString &days, const QString &seconds) const
{
    if (m_engine == SqlEngine::PostgreSQL)
        return u"(timestamp '%1' + (%2) * interval '1 day' + (%3) * interval '1 second')"_s.arg(
            base, days, seconds);
    return u"datetime('%1', '+' || (%2) || ' days', '+' || (%3) || ' seconds')"_s.arg(base, days,
                                                                                      seconds);
}

QString DemoData::dateDigits(const QString &days) const
{
    if (m_engine == SqlEngine::PostgreSQL)
        return u"to_char(date '2016-01-01' + (%1)::integer, 'YYYYMMDD')"_s.arg(days);
    return u"strftime('%Y%m%d', '2016-01-01', '+' || (%1) || ' days')"_s.arg(days);
}

// Client k (1-based): "深圳华远科技有限公司"; past the first 8,000 names a
// branch number keeps the names unique.
QString DemoData::clientName(const QString &k) const
{
    static const QStringList cities{u"北京"_s, u"上海"_s, u"广州"_s, u"深圳"_s, u"杭州"_s,
                                    u"南京"_s, u"苏州"_s, u"成都"_s, u"武汉"_s, u"西安"_s,
                                    u"重庆"_s, u"天津"_s, u"长沙"_s, u"郑州"_s, u"青岛"_s,
                                    u"厦门"_s, u"宁波"_s, u"合肥"_s, u"福州"_s, u"昆明"_s};
    static const QStringList cores{
        u"华远"_s, u"宏达"_s, u"新兴"_s, u"恒通"_s, u"金源"_s, u"东方"_s, u"长城"_s, u"天成"_s,
        u"鑫盛"_s, u"瑞丰"_s, u"联创"_s, u"永信"_s, u"博雅"_s, u"嘉禾"_s, u"盛世"_s, u"中科"_s,
        u"远航"_s, u"华夏"_s, u"汇通"_s, u"明达"_s, u"正泰"_s, u"安信"_s, u"凯达"_s, u"锦程"_s,
        u"宏图"_s, u"万通"_s, u"益丰"_s, u"德信"_s, u"富源"_s, u"佳美"_s, u"广源"_s, u"泰和"_s,
        u"兴业"_s, u"振华"_s, u"同创"_s, u"美嘉"_s, u"润发"_s, u"诚信"_s, u"天宇"_s, u"星辰"_s};
    static const QStringList trades{u"科技"_s, u"贸易"_s, u"电子"_s, u"机械"_s, u"食品"_s,
                                    u"建材"_s, u"物流"_s, u"医药"_s, u"服饰"_s, u"印刷"_s};
    return u"(%1 || %2 || %3 || '有限公司' || (CASE WHEN (%4) > 8000 THEN ('第' || ((%4) / 8000) "
           "|| '分公司') ELSE '' END))"_s.arg(pick(cities, k), pick(cores, u"(%1) / 20"_s.arg(k)),
                                              pick(trades, u"(%1) / 800"_s.arg(k)), k);
}

QString DemoData::clientId(const QString &k) const
{
    return u"('C' || %1)"_s.arg(pad(k, 6));
}

// Order o (1-based): a thousand numbers a day from 2016-01-01 on.
QString DemoData::orderId(const QString &o) const
{
    return u"('XS' || %1 || %2)"_s.arg(dateDigits(u"(%1) / 1000"_s.arg(o)),
                                       pad(u"(%1) % 1000"_s.arg(o), 3));
}

QString DemoData::person(const QString &index) const
{
    static const QStringList surnames{u"张"_s, u"王"_s, u"李"_s, u"赵"_s, u"刘"_s, u"陈"_s,
                                      u"杨"_s, u"黄"_s, u"周"_s, u"吴"_s, u"徐"_s, u"孙"_s};
    static const QStringList given{u"伟"_s, u"芳"_s, u"娜"_s, u"敏"_s,   u"静"_s,  u"强"_s,
                                   u"磊"_s, u"洋"_s, u"艳"_s, u"勇"_s,   u"军"_s,  u"杰"_s,
                                   u"涛"_s, u"明"_s, u"超"_s, u"秀英"_s, u"建华"_s};
    return u"(%1 || %2)"_s.arg(pick(surnames, index), pick(given, u"(%1) / 12"_s.arg(index)));
}

QString DemoData::insert(const QString &table, const QStringList &columns,
                         const QStringList &values, qint64 rows) const
{
    const QString head = u"INSERT INTO %1 (%2) "_s.arg(table, columns.join(u", "_s));
    if (m_engine == SqlEngine::PostgreSQL)
        return head +
               u"SELECT %1 FROM generate_series(1::bigint, %2) AS s(g)"_s.arg(values.join(u", "_s))
                   .arg(rows);
    return head + u"WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < %1) "
                  "SELECT %2 FROM s"_s.arg(rows)
                      .arg(values.join(u", "_s));
}

QStringList DemoData::statements() const
{
    const Scale &n = m_scale;
    const QString clientOf = u"((g * 7) % %1 + 1)"_s.arg(n.clients);
    const QStringList duties{u"总经理"_s, u"经理"_s, u"主管"_s, u"职员"_s, u"采购"_s};
    const QStringList branches{u"销售部"_s, u"采购部"_s, u"财务部"_s, u"技术部"_s,
                               u"总经理办公室"_s};
    const QStringList areaCodes{u"010"_s, u"020"_s, u"021"_s, u"0755"_s, u"0571"_s, u"025"_s};
    const QStringList modes{u"会面"_s, u"电话联系"_s, u"客户来电"_s, u"电话联系客户"_s, u"事务"_s};
    const QStringList topics{u"产品咨询"_s, u"报价"_s,     u"售后服务"_s, u"合同洽谈"_s,
                             u"回访"_s,     u"投诉处理"_s, u"送货安排"_s};
    const QStringList staff{u"管理员"_s, u"张经理"_s, u"李娜"_s, u"王强"_s};
    const QStringList tiers{u"★★★★★"_s, u"★★★★"_s, u"★★★"_s, u"★★"_s, u"★"_s};
    const QStringList types{u"代理商"_s, u"经销商"_s, u"最终用户"_s, u"合作伙伴"_s};
    const QStringList provinces{u"北京市"_s, u"上海市"_s, u"广东省"_s, u"广东省"_s, u"浙江省"_s,
                                u"江苏省"_s, u"江苏省"_s, u"四川省"_s, u"湖北省"_s, u"陕西省"_s};
    const QStringList productWords{u"打印机"_s, u"复印纸"_s, u"硒鼓"_s,   u"墨盒"_s,   u"显示器"_s,
                                   u"键盘"_s,   u"路由器"_s, u"交换机"_s, u"服务器"_s, u"投影仪"_s};
    const QStringList units{u"台"_s, u"箱"_s, u"个"_s, u"套"_s};
    const QStringList visitNotes{u"客户来电咨询，已答复"_s,
                                 u"询问报价，已发送报价单"_s,
                                 u"要求上门安装调试"_s,
                                 u"反映打印效果差，已安排维修"_s,
                                 u"确认下月订货数量"_s,
                                 u"催促发货"_s,
                                 u"咨询售后服务政策"_s,
                                 u"约定下周上门拜访"_s,
                                 u"投诉送货延迟，已致歉"_s,
                                 u"介绍新产品，客户有兴趣"_s,
                                 u"索取产品资料"_s,
                                 u"商谈合同条款"_s,
                                 u"回访使用情况，客户满意"_s,
                                 u"询问付款方式"_s,
                                 u"更换采购联系人"_s,
                                 u"要求开具发票"_s,
                                 u"退换货处理完毕"_s,
                                 u"年度合作意向沟通"_s,
                                 u"样品已寄出"_s,
                                 u"客户暂无需求"_s};
    const QStringList contactNotes{
        u"负责采购审批"_s,       u"喜欢打羽毛球"_s, u"周一上午开例会"_s, u"不喜欢电话打扰"_s,
        u"技术出身，关注参数"_s, u"老客户推荐"_s,   u"春节寄贺卡"_s};
    // A remark of one of the phrases with a running number, so that
    // patterns and orderings over it behave as they do on real notes.
    auto note = [&](const QStringList &phrases, const QString &g) {
        return u"(%1 || '（' || ((%2) % 9973) || '）')"_s.arg(pick(phrases, g), g);
    };

    QStringList sql;
    sql << insert(
        u"ClientData"_s,
        {u"ID"_s, u"CoName"_s, u"ClientTier"_s, u"Address"_s, u"Postalcode"_s, u"Area"_s, u"TEL"_s,
         u"FAX"_s, u"ClientTypes"_s, u"EMail"_s, u"WEBs"_s, u"Remark"_s},
        {clientId(u"g"_s), clientName(u"g"_s), pick(tiers, u"g"_s),
         u"(%1 || '路' || (g % 300 + 1) || '号')"_s.arg(pick(topics, u"g / 3"_s)),
         u"(100000 + g % 800000)"_s, pick(provinces, u"g"_s),
         u"(%1 || '-' || %2)"_s.arg(pick(areaCodes, u"g"_s), pad(u"(g * 7919) % 100000000"_s, 8)),
         u"(%1 || '-' || %2)"_s.arg(pick(areaCodes, u"g"_s), pad(u"(g * 104729) % 100000000"_s, 8)),
         pick(types, u"g"_s), u"('info' || g || '@example.com')"_s,
         u"('www.example' || g || '.com')"_s, u"'主营办公设备及耗材'"_s},
        n.clients);
    sql << insert(
        u"LinkMan"_s,
        {u"ClientName"_s, u"LinkManID"_s, u"MostlyLinkMan"_s, u"Duty"_s, u"Branch"_s, u"Email"_s,
         u"OfficeTEL"_s, u"MobileTEL"_s, u"HomeTEL"_s, u"Birthday"_s, u"Remark"_s},
        {clientName(u"(g % %1 + 1)"_s.arg(n.clients)), person(u"g"_s),
         u"(g <= %1)"_s.arg(n.clients), pick(duties, u"g"_s), pick(branches, u"g"_s),
         u"('c' || g || '@example.com')"_s,
         u"(%1 || '-' || %2)"_s.arg(pick(areaCodes, u"g / 5"_s),
                                    pad(u"(g * 31337) % 100000000"_s, 8)),
         u"('13' || (g % 10) || %1)"_s.arg(pad(u"(g * 48271) % 100000000"_s, 8)), u"NULL"_s,
         dateTime(u"1960-01-01"_s, u"(g * 17) % 15000"_s, u"0"_s),
         u"(CASE WHEN g % 2 = 0 THEN NULL ELSE %1 END)"_s.arg(note(contactNotes, u"g / 2"_s))},
        n.contacts);
    sql << insert(u"ClientVisit"_s,
                  {u"Dates"_s, u"Times"_s, u"Motif"_s, u"ClientName"_s, u"RelationMode"_s,
                   u"Personnel"_s, u"Principal"_s, u"PhoneNum"_s, u"PhoneTime"_s, u"Remark"_s},
                  {dateTime(u"2016-01-01"_s, u"(g * 3650) / %1"_s.arg(n.visits),
                            u"(g * 37) % 36000 + 28800"_s),
                   dateTime(u"1899-12-30"_s, u"0"_s, u"(g * 37) % 36000 + 28800"_s),
                   pick(topics, u"g"_s), clientName(clientOf), pick(modes, u"g"_s),
                   pick(staff, u"g"_s), person(u"g * 3"_s),
                   u"('13' || (g % 10) || %1)"_s.arg(pad(u"(g * 48271) % 100000000"_s, 8)),
                   u"(g % 30)"_s, note(visitNotes, u"(g * 7) / 3"_s)},
                  n.visits);
    sql << insert(u"ProductInfo"_s,
                  {u"ID"_s, u"ProductName"_s, u"Spec"_s, u"Unit"_s, u"Price"_s, u"CostPrice"_s,
                   u"SellNumber"_s},
                  {u"('P' || %1)"_s.arg(pad(u"g"_s, 5)),
                   u"(%1 || '-' || g)"_s.arg(pick(productWords, u"g"_s)), u"('型号 ' || g)"_s,
                   pick(units, u"g"_s), u"((g % 5000) + 10)"_s, u"((g % 5000) + 5)"_s, u"0"_s},
                  n.products);
    sql << insert(u"ProductSell"_s,
                  {u"OrderFormID"_s, u"ClientName"_s, u"SellDate"_s, u"Operator"_s, u"Remark"_s},
                  {orderId(u"g"_s), clientName(u"((g * 13) % %1 + 1)"_s.arg(n.clients)),
                   dateTime(u"2016-01-01"_s, u"g / 1000"_s, u"0"_s), pick(staff, u"g"_s), u"''"_s},
                  n.orders);
    const QString orderOf = u"(g % %1 + 1)"_s.arg(n.orders);
    const QString productOf = u"(g % %1 + 1)"_s.arg(n.products);
    sql << insert(u"SellDetail"_s,
                  {u"OrderFormID"_s, u"ClientName"_s, u"ID"_s, u"ProductName"_s, u"Spec"_s,
                   u"Unit"_s, u"UnitPrice"_s, u"Number"_s, u"Agio"_s},
                  {orderId(orderOf),
                   clientName(u"((%1 * 13) % %2 + 1)"_s.arg(orderOf).arg(n.clients)),
                   u"('P' || %1)"_s.arg(pad(productOf, 5)),
                   u"(%1 || '-' || %2)"_s.arg(pick(productWords, productOf), productOf),
                   u"('型号 ' || %1)"_s.arg(productOf), pick(units, productOf),
                   u"((%1 % 5000) + 10)"_s.arg(productOf), u"(g % 10 + 1)"_s,
                   u"(CASE WHEN g % 4 = 0 THEN 9.5 ELSE 10 END)"_s},
                  n.lines);
    sql << insert(u"tb_Client_rc"_s,
                  {u"Rc_Type"_s, u"ClientName"_s, u"LinkManName"_s, u"LinkType"_s, u"UserName"_s,
                   u"Caption"_s, u"Location"_s, u"Start"_s, u"Finish"_s},
                  {u"1"_s, clientName(clientOf), person(u"g * 3"_s), pick(modes, u"g"_s),
                   pick(staff, u"g"_s), pick(topics, u"g + 2"_s), u"'客户公司'"_s,
                   dateTime(u"2025-06-01"_s, u"(g * 730) / %1"_s.arg(n.appointments),
                            u"(g % 9) * 3600 + 32400"_s),
                   dateTime(u"2025-06-01"_s, u"(g * 730) / %1"_s.arg(n.appointments),
                            u"(g % 9) * 3600 + 36000"_s)},
                  n.appointments);
    // Sold quantities follow the order lines.
    sql << u"UPDATE ProductInfo SET SellNumber = (SELECT coalesce(sum(Number), 0) FROM SellDetail "
           "WHERE SellDetail.ProductName = ProductInfo.ProductName)"_s;
    // On the server a vacuum also marks the pages all-visible, so counts
    // are answered from the indexes as they are on a database in use.
    const QString analyze =
        m_engine == SqlEngine::PostgreSQL ? u"VACUUM ANALYZE "_s : u"ANALYZE "_s;
    for (const QString &table : {u"ClientData"_s, u"LinkMan"_s, u"ClientVisit"_s, u"ProductInfo"_s,
                                 u"ProductSell"_s, u"SellDetail"_s, u"tb_Client_rc"_s})
        sql << analyze + table;
    return sql;
}

bool DemoData::fill(QSqlDatabase db, QString *error) const
{
    QSqlQuery q(db);
    if (m_engine == SqlEngine::PostgreSQL)
        q.exec(u"SET statement_timeout = 0"_s);
    for (const QString &statement : statements()) {
        QElapsedTimer timer;
        timer.start();
        const bool analyze =
            statement.startsWith(u"ANALYZE"_s) || statement.startsWith(u"VACUUM"_s);
        if (!analyze)
            db.transaction();
        if (!q.exec(statement)) {
            *error = q.lastError().text() + u"\n"_s + statement.left(300);
            db.rollback();
            return false;
        }
        if (!analyze)
            db.commit();
        std::fprintf(stderr, "%-60s %6lld ms\n", qPrintable(statement.left(60).simplified()),
                     timer.elapsed());
    }
    return true;
}

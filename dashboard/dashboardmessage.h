#pragma once
#include <QString>
#include <vector>

// One JSON object for the dashboard pages, written with its keys in the order they were added ("cmd"
// first), which the pages' protocol states. Every value is text, a nested object or a list of objects.
class DashboardMessage
{
public:
    DashboardMessage() = default;
    // A message to a page: "cmd" first.
    static DashboardMessage Command(const QString &cmd);

    DashboardMessage &add(const QString &key, const QString &text);
    DashboardMessage &add(const QString &key, const DashboardMessage &object);
    DashboardMessage &add(const QString &key, const std::vector<DashboardMessage> &list);

    QString toJson() const;

private:
    struct Member
    {
        QString key;
        QString json; // the value already written
    };
    std::vector<Member> m_members;
};

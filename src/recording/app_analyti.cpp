/*
 * Keeps the funnel maps as shared static state and passes reports to the analytics functions; a
 * reported recording funnel is emptied, so it goes out once.
 */
#include "recording/app_analyti.h"

std::map<std::string, std::string> App_Analyti::dataRecord;
std::map<std::string, std::string> App_Analyti::dataiTunes;

void App_Analyti::InitData()
{
    dataRecord.clear();
}

void App_Analyti::InsertFunel (const std::string& funelName)
{
    if (dataRecord.size() <= 1)
        return;
    recording::analytics::custom (funelName, dataRecord);
    dataRecord.clear();
}

void App_Analyti::InsertEvent (const std::string& btnName)
{
    recording::analytics::buttonClick (btnName);
}

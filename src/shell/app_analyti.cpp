/*
 * Passes funnel steps and button clicks to the analytics facade; a reported recording funnel is
 * emptied at once so its steps cannot appear in the next report.
 */
#include "shell/app_analyti.h"

#include "services/statora.h"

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
    Statora::EventManager::Custom (funelName, dataRecord);
    dataRecord.clear();
}

void App_Analyti::InsertEvent (const std::string& btnName)
{
    Statora::EventManager::ButtonClick (btnName);
}

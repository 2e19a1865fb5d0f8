#pragma once
// The app's two funnel records: the steps of a user journey, collected before they are reported
// as one custom event of the analytics facade. `dataRecord` holds the recording funnel (a recording starts, stops, and
// its first play), `dataiTunes` the track import. They live for the whole app. Main thread only.
#include <map>
#include <string>

class App_Analyti final
{
public:
    static std::map<std::string, std::string> dataRecord;
    static std::map<std::string, std::string> dataiTunes;

    // Empties the recording funnel (a recording starts).
    static void InitData();
    // Reports the recording funnel as the custom event `funelName` and empties it, but only when it
    // holds more than one pair; otherwise nothing is reported and it stays as it is.
    static void InsertFunel (const std::string& funelName);
    // Reports a button click.
    static void InsertEvent (const std::string& btnName);
};

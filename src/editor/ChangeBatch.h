#pragma once
// A run of changes whose views may wait for the end of the event loop's turn. While one is open
// (main thread), each editor gathers the fields that change and tells `settled` once per field
// after the turn's queued work has run, however many changes came in it; outside every run
// `settled` follows each change at once. The agent opens one around each tool call, so the
// edits of many clients that land in one turn rebuild the views once, not once each.

namespace pelmora {

class ChangeBatch {
public:
    ChangeBatch();
    ~ChangeBatch();
    ChangeBatch(const ChangeBatch&) = delete;
    ChangeBatch& operator=(const ChangeBatch&) = delete;

    // Whether a run is open now.
    static bool isOpen();
};

}  // namespace pelmora

#pragma once

// The process-wide record of GUI options the toolkit reads. GUI thread only.
class GuiOptions
{
public:
    static GuiOptions &instance();

    // When false, detect labels show every text at once instead of
    // condensing fast-changing readings.
    bool detectLabelsEnabled() const { return m_detectLabelsEnabled; }

private:
    GuiOptions() = default;

    bool m_detectLabelsEnabled = true;
};

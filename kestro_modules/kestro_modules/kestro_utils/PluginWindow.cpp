namespace kestro_utils
{
const std::vector<std::pair<float, float>> PluginWindow::widthThresholds {
    { 7680.0f, 0.3f }, { 5120.0f, 0.4f }, { 3840.0f, 0.5f }, { 2560.0f, 0.6f }, { 1920.0f, 0.7f }, { 1080.0f, 0.8f }
};

float PluginWindow::getDefaultWidth (float displayWidth)
{
    for (const auto& [threshold, fraction] : widthThresholds)
    {
        if (threshold <= displayWidth)
        {
            const float share = fraction * displayWidth;

            if (share != 0.0f)
                return share * 0.75f;

            break;
        }
    }

    // Small displays (and the degenerate case above) take 90 % of their width.
    return (float) ((double) displayWidth * 0.9 * 0.75);
}
} // namespace kestro_utils

-- ardour7-lua render.lua LUA_DIR SESSION_DIR NAME LABEL SECONDS [OPTION...]
-- Renders the first track through Tarnix into the region LABEL (see render()
-- in common.lua) after the options:
--   expect=defaults | expect=PRESET  check the controls first (defaults or a factory preset's settings)
--   show            print the controls
--   preset=PRESET   load a factory preset
--   set=NAME=VALUE  move one control, as a user would
--   dry             render the track without Tarnix (the signal as Ardour plays it)
--   quiet           Hiss and Dust Volume at their minimum (-30 dB), so renders differ in little but the tone
--   age-automation  Age automated (state Play): 0 up to 45% of the render, rising to 30 at 55%
--   save            save the session afterwards
local lua_dir, dir, name, label, seconds = arg[1], arg[2], arg[3], arg[4], tonumber(arg[5])
dofile(lua_dir .. "/common.lua")

load_session(dir, name)
assert(Session, "cannot load the session")
local track = first_track():to_track()
local proc = find_tarnix(track)
assert(proc, "no Tarnix on the track")

local save, dry = false, false
for i = 6, #arg do
  local option = arg[i]
  local expected = option:match("^expect=(.*)$")
  local preset_label = option:match("^preset=(.*)$")
  local set_name, set_value = option:match("^set=(.*)=(.*)$")
  if expected then
    local list = controls(proc)
    print_controls("Controls as loaded:", list)
    local values = expected == "defaults" and default_values() or PRESETS[expected]
    assert(values, "no settings listed for " .. expected)
    check_values(list, values, "as loaded")
  elseif option == "show" then
    print_controls("Controls:", controls(proc))
  elseif set_name then
    check(set_control(proc, set_name, tonumber(set_value)), "set " .. set_name .. " to " .. set_value)
  elseif preset_label then
    local plugin = proc:to_insert():plugin(0)
    local preset = plugin:preset_by_label(preset_label)
    check(preset ~= nil and preset.valid and plugin:load_preset(preset), "load preset " .. preset_label)
  elseif option == "dry" then
    dry = true
  elseif option == "quiet" then
    check(set_control(proc, "Hiss Volume", -30) and set_control(proc, "Dust Volume", -30), "Hiss and Dust Volume at -30 dB")
  elseif option == "age-automation" then
    local al, cl = ARDOUR.LuaAPI.plugin_automation(proc, AGE - 1)
    check(not al:isnil(), "Age is automatable")
    local length = seconds * SAMPLE_RATE
    for _, p in ipairs({ { 0, 0 }, { 0.45, 0 }, { 0.55, 30 }, { 1, 30 } }) do
      cl:add(Temporal.timepos_t(math.floor(p[1] * length)), p[2], false, false)
    end
    local control = proc:to_automatable():automation_control(
      Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, controls(proc)[AGE].port), false)
    control:set_automation_state(ARDOUR.AutoState.Play)
    check(control:automation_state() == ARDOUR.AutoState.Play, "Age automation state Play")
    print(string.format("Age automation: %d points, %.1f at 0 s, %.1f at %.2f s, %.1f at %.2f s",
      cl:size(), cl:eval(Temporal.timepos_t(0)),
      cl:eval(Temporal.timepos_t(math.floor(0.45 * length))), 0.45 * seconds,
      cl:eval(Temporal.timepos_t(math.floor(0.55 * length))), 0.55 * seconds))
  elseif option == "save" then
    save = true
  else
    error("unknown option " .. option)
  end
end

if dry then
  local region = track:bounce_range(0, math.floor(seconds * SAMPLE_RATE), ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, label)
  check(not region:isnil(), "bounce " .. label .. " without processing")
else
  render(track, proc, label, seconds)
end
if save then Session:save_state("", false, false, false) end
finish("render " .. label)

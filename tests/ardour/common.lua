-- Helpers the Ardour check's scripts share (scripts/ardour-check.sh runs them
-- with ardour7-lua and loads this file first).

URI = "https://kestro.audio/plugins/tarnix"
SAMPLE_RATE = 48000

-- The nine controls in port order (plugin/catalogue/ParameterTable.h): name,
-- default, lower, upper, switch.
PARAMETERS = {
  { "Input", 0, -20, 20 },
  { "Output", 0, -20, 20 },
  { "Age", 30, 0, 30 },
  { "Hiss Volume", 0, -30, 30 },
  { "Dust Volume", 0, -30, 30 },
  { "Movement", 0, 0, 10 },
  { "Track", 1, 0, 1, true },
  { "Mono", 0, 0, 1, true },
  { "Clip", 1, 0, 1, true },
}
AGE = 3 -- position of Age in PARAMETERS

-- Two factory presets' settings (presets.ttl), in the order above.
PRESETS = {
  ["Worn Shellac"] = { 0, 0, 24, 22, 12, 4, 1, 1, 1 },
  ["Warm Tape Drive"] = { 8, -6, 18, 8, -30, 0, 1, 0, 1 },
}

failures = 0

function check(ok, what)
  print((ok and "ok   " or "FAIL ") .. what)
  if not ok then failures = failures + 1 end
end

function near(a, b) return math.abs(a - b) < 1e-3 end

function finish(step)
  print(string.format("ardour-check: %s done, %d failure(s)", step, failures))
end

function first_track()
  for t in Session:get_tracks():iter() do return t end
end

-- The Tarnix insert on the route, or nil.
function find_tarnix(route)
  local i = 0
  while true do
    local proc = route:nth_plugin(i)
    if proc:isnil() then return nil end
    local plugin = proc:to_insert():plugin(0)
    if plugin:unique_id() == URI then return proc end
    i = i + 1
  end
end

-- The plug-in's control inputs as Ardour sees them: name, value, lower, upper, normal, toggled.
function controls(proc)
  local plugin = proc:to_insert():plugin(0)
  local list = {}
  local n = 0
  while true do
    local port, ref = plugin:nth_parameter(n, false)
    if not ref[2] then break end
    if plugin:parameter_is_input(port) then
      local _, d = plugin:get_parameter_descriptor(port, ARDOUR.ParameterDescriptor())
      local value = ARDOUR.LuaAPI.get_processor_param(proc, n, false)
      list[#list + 1] = { index = n, port = port, name = plugin:parameter_label(port), value = value,
        lower = d[2].lower, upper = d[2].upper, normal = d[2].normal, toggled = d[2].toggled }
    end
    n = n + 1
  end
  return list
end

function print_controls(title, list)
  print(title)
  for _, c in ipairs(list) do
    print(string.format("  port %2d %-12s value %7.2f  lower %6.1f upper %6.1f normal %6.1f%s",
      c.port, c.name, c.value, c.lower, c.upper, c.normal, c.toggled and "  toggled" or ""))
  end
end

-- Checks the nine controls' names and values (values: a list in PARAMETERS order).
function check_values(list, values, what)
  check(#list == #PARAMETERS, string.format("%s: %d control inputs (expected %d)", what, #list, #PARAMETERS))
  for i, p in ipairs(PARAMETERS) do
    local c = list[i]
    if c then
      check(c.name == p[1] and near(c.value, values[i]),
        string.format("%s: %s = %.2f (expected %s = %.2f)", what, c.name, c.value, p[1], values[i]))
    end
  end
end

-- Moves the control NAME as a user would; false when there is none.
function set_control(proc, name, value)
  for _, c in ipairs(controls(proc)) do
    if c.name == name then return ARDOUR.LuaAPI.set_processor_param(proc, c.index, value) end
  end
  return false
end

function default_values()
  local values = {}
  for i, p in ipairs(PARAMETERS) do values[i] = p[2] end
  return values
end

function add_tarnix(track)
  local proc = ARDOUR.LuaAPI.new_plugin(Session, URI, ARDOUR.PluginType.LV2, "")
  assert(not proc:isnil(), "Ardour does not find " .. URI .. " (LV2_PATH?)")
  assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot add Tarnix to the track")
  return proc
end

-- Renders the track through Tarnix (Ardour's bounce with processing, which
-- plays plug-in automation as playback does) into the region NAME: the mono
-- files NAME%L.wav and NAME%R.wav under the session's interchange folder.
-- (Ardour 7.3's export, Session:simple_export() and ardour7-export, crashed or
-- hung now and then here, also in a session without plug-ins.)
function render(track, proc, name, seconds)
  check(track:bounceable(proc, true), "the track can be bounced through Tarnix")
  local region = track:bounce_range(0, math.floor(seconds * SAMPLE_RATE), ARDOUR.InterThreadInfo(), proc, true, name)
  check(not region:isnil(), "bounce " .. name)
end

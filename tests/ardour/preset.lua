-- ardour7-lua preset.lua LUA_DIR SESSION_DIR NAME PRESET
-- Applies a factory preset the way Ardour's preset menu does and checks that
-- the controls moved to its settings. Does not save the session.
local lua_dir, dir, name, label = arg[1], arg[2], arg[3], arg[4]
dofile(lua_dir .. "/common.lua")
assert(PRESETS[label], "no settings listed for " .. label)

load_session(dir, name)
assert(Session, "cannot load the session")
local proc = find_tarnix(first_track())
assert(proc, "no Tarnix on the track")
local plugin = proc:to_insert():plugin(0)

local labels = {}
for p in plugin:get_info():get_presets():iter() do labels[#labels + 1] = p.label end
print("Presets Ardour lists: " .. table.concat(labels, ", "))

print_controls("Before:", controls(proc))
local preset = plugin:preset_by_label(label)
check(preset ~= nil and preset.valid, "preset " .. label .. " listed")
if preset and preset.valid then
  check(plugin:load_preset(preset), "load_preset " .. preset.uri)
  ARDOUR.LuaAPI.usleep(200000) -- let a few process cycles run
  local list = controls(proc)
  print_controls("After loading " .. label .. ":", list)
  check_values(list, PRESETS[label], label)
  check(plugin:last_preset().label == label, "Ardour's last preset: " .. plugin:last_preset().label)
end
finish("preset")

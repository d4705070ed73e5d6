# Runs the lab's short forms against a scenes file in a private bench folder
# (the lines are checked in either interface language):
#   cmake -DPELLAVO=<binary> -DSCENES=<scenes.json> -DWORK=<folder> -P PerfLabShortForms.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/bench" "${WORK}/empty" "${WORK}/data" "${WORK}/config" "${WORK}/runtime")
file(CHMOD "${WORK}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
configure_file("${SCENES}" "${WORK}/bench/scenes.json" COPYONLY)
file(WRITE "${WORK}/empty/scenes.json" "[]")
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{XDG_DATA_HOME} "${WORK}/data")
set(ENV{XDG_CONFIG_HOME} "${WORK}/config")
set(ENV{XDG_RUNTIME_DIR} "${WORK}/runtime")

# A call may be given more time in `lab_timeout` (seconds).
set(lab_timeout 120)
function(lab bench expected_status expected_output)
  set(ENV{PELLAVO_BENCH} "${WORK}/${bench}")
  execute_process(COMMAND "${PELLAVO}" ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT ${lab_timeout})
  if(NOT status STREQUAL "${expected_status}" OR NOT out MATCHES "${expected_output}")
    message(FATAL_ERROR "${ARGN}: status ${status}, expected ${expected_status}\n${out}\n${err}")
  endif()
  message(STATUS "${ARGN}: ${status}\n${out}")
endfunction()

lab(bench 0 "program [0-9.]+ kare/sn \\(hedef [0-9]+\\)" --perflab 1 --count)
lab(bench 1 "(kullanım|usage): --perflab" --perflab nan)
lab(bench 1 "(kullanım|usage): --perflab" --perflab 0)
lab(bench 1 "(kullanım|usage): --perflab" --perflab inf)
lab(bench 1 "(kullanım|usage): --perflab" --perflab parity)
lab(empty 1 "(kullanım|usage): --perflab" --perflab bgparity)
lab(empty 1 "(sahneler okunamadı|the scenes could not be read)" --perflab 1 --count)
lab(bench 0 "(kare satırı: 2000 denemede 0 uyuşmazlık|frame line: 0 mismatches in 2000 trials)" --perflab takeline)
lab(bench 0 "(CPU ile GL|CPU against GL): [0-9]+ (karşılaştırma|comparisons)" --perflab parity "${WORK}/parity")
foreach(output program onizleme dikey kucuk)
  foreach(path cpu gl)
    if(NOT EXISTS "${WORK}/parity/0-${output}-${path}.png")
      message(FATAL_ERROR "parity wrote no ${output} picture of the ${path} path")
    endif()
  endforeach()
endforeach()
lab(bench 0 "H\\.264 BGRA girdi: PSNR [0-9.]+ dB" --perflab quadparity "${WORK}/quad")
# Two small pixel background kits, one drawn below the output size and
# enlarged, one with a finishing pass, in a private packages root.
set(kit "${WORK}/kits/installed/lab.fixture")
file(MAKE_DIRECTORY "${kit}/backgrounds" "${kit}/assets")
file(WRITE "${kit}/assets/bands.metal" "float4 background(float2 size, float2 uv, float time, float4 p, KitBack k) {
  float band = 0.5 + 0.5 * sin(uv.x * 18.0 + uv.y * 7.0 + k.phase);
  return float4(mix(k.base, k.accent, band * (0.4 + 0.6 * k.level)), 1.0);
}
")
file(WRITE "${kit}/assets/glow.metal" "float4 background(float2 size, float2 uv, float time, float4 p, KitBack k) {
  float r = length((uv - 0.5) * float2(size.x / size.y, 1.0));
  return float4(mix(k.accent, k.base, smoothstep(0.1, 0.6, r)), 1.0);
}
float4 finish(float4 color, float2 size, float2 uv, float time, KitBack k) {
  return float4(color.rgb * (1.0 - 0.4 * length(uv - 0.5)), 1.0);
}
")
file(WRITE "${kit}/backgrounds/bands.json" "{\"kit\": 1, \"type\": \"background\", \"name\": \"Bands\", \"shader\": {\"asset\": \"bands.metal\"}, \"colors\": {\"base\": \"#101820\", \"accent\": \"#FF7B2C\"}, \"resolution\": 360}")
file(WRITE "${kit}/backgrounds/glow.json" "{\"kit\": 1, \"type\": \"background\", \"name\": \"Glow\", \"shader\": {\"asset\": \"glow.metal\"}, \"colors\": {\"base\": \"#06121C\", \"accent\": \"#3DE0A0\"}}")
set(entries "")
foreach(name bands glow)
  list(APPEND entries "{\"id\":\"kit:lab.fixture/${name}\",\"folder\":\"${kit}\",\"origin\":{\"package\":\"lab.fixture\",\"version\":\"1\",\"item\":\"backgrounds/${name}.json\",\"revision\":\"r1\"}}")
endforeach()
# Joined into a name of its own: `entries` stays a list for the one-kit root below.
list(JOIN entries "," joined)
file(WRITE "${WORK}/kits/backgrounds.json" "[${joined}]")
file(MAKE_DIRECTORY "${WORK}/nokits")
# Each kit at both sizes on both paths, within 2 of each other, so no picture is written.
set(ENV{PELLAVO_KIT_ROOT} "${WORK}/kits")
set(compared "(arka plan|backgrounds): 2 [^\n]*\n")
foreach(name bands glow)
  foreach(h 720 1080)
    string(APPEND compared "kit:lab.fixture/${name} ${h}p: (en çok|largest) [0-2],[^\n]*\n")
  endforeach()
endforeach()
lab(bench 0 "${compared}(en büyük fark|largest difference): [0-2]" --perflab bgparity "${WORK}/bg")
file(GLOB written "${WORK}/bg/*.png")
if(written)
  message(FATAL_ERROR "bgparity wrote pictures of kits whose paths agree: ${written}")
endif()
# The timings draw up to 360 frames a kit and size, some eight seconds on a
# software GL driver: one kit, and more time.
file(MAKE_DIRECTORY "${WORK}/onekit")
file(COPY "${WORK}/kits/installed" DESTINATION "${WORK}/onekit")
list(GET entries 0 first)
string(REPLACE "${WORK}/kits/installed" "${WORK}/onekit/installed" first "${first}")
file(WRITE "${WORK}/onekit/backgrounds.json" "[${first}]")
set(ENV{PELLAVO_KIT_ROOT} "${WORK}/onekit")
set(lab_timeout 480)
lab(bench 0 "(arka plan|backgrounds): 1 [^\n]*\n.*kit:lab.fixture/bands 1080p: [^\n]* · (kare|frame): CPU [0-9.]+ ms [^\n]*GL [0-9.]+ ms"
    --perflab bgparity "${WORK}/bg" --time)
set(lab_timeout 120)
set(ENV{PELLAVO_KIT_ROOT} "${WORK}/nokits")
lab(bench 1 "(arka plan|backgrounds): 0 [^\n]*\n[^\n]*: 0\n" --perflab bgparity "${WORK}/bg")
unset(ENV{PELLAVO_KIT_ROOT})
lab(bench 0 "(6 tampon dokusu \\(her karede yeni doku\\)|6 buffer textures \\(a new texture every frame\\)): (kare başına işlemci|processor) [0-9.]+ ms" --perflab submit)
lab(empty 1 "(sahneler okunamadı|the scenes could not be read)" --perflab submit)
lab(bench 0 "(tur 40|round 40): [^\n]*3," --perflab poolreuse)
lab(bench 0 "(GL cihazı ve kuyruğu|GL device and queue) [^\n]*\n.*(önbellekler boşaltıldı|caches emptied)[^\n]*\n(ekran kartı \\(bizim cihaz\\)|graphics card \\(our device\\)): " --perflab cimem)
lab(bench 0 "ci-pb: [+-][0-9]+ MB" --perflab rpmem ci-pb)
lab(bench 0 "vt-encode: [+-][0-9]+ MB" --perflab rpmem vt-encode)
lab(bench 0 "(ortak kuyruklu GL|GL picture renderer on the shared)[^\n]*\nqueues: [+-][0-9]+ MB" --perflab rpmem queues)
foreach(variant ci-tex-write ci-blur-write surf-read priv-write rp-big)
  lab(bench 0 "${variant}: [+-][0-9]+ MB" --perflab rpmem ${variant})
endforeach()
lab(bench 1 "(kip|variant)\\?" --perflab rpmem nope)
lab(bench 1 "(kullanım|usage): --perflab" --perflab rpmem)
lab(bench 0 "quadmem: [0-9]+ kare, planlı [0-9]+" --perflab quadmem 1)
lab(bench 0 "an hücresi: [0-9]+" --perflab moments 2)
file(READ "${WORK}/empty/scenes.json" kept)
if(NOT kept STREQUAL "[]")
  message(FATAL_ERROR "the unreadable scenes file was changed")
endif()

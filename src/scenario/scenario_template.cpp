// The scenario of `quarn new`: the NorthernHardwood plot of examples/southern_quebec.run with a
// few of its trees, every key with its unit and meaning.
#include "scenario/scenario_template.h"

// Supplies two fixed texts, a TOML scenario with one plot and a CSV species library for it, and
// neither function parses or checks what it returns. They work as a pair: the caller saves the
// library under the name it passes to ScenarioTemplate, which writes that name into the scenario.
// The trees of the scenario refer to species by codes such as ERS and BOJ, so each code used there
// needs a row with the same SpecCode in the library text. A change to a species code or name
// therefore has to be made in both texts.
std::string ScenarioTemplate(const std::string& library)
{
    // The text is two raw literals with `library` spliced between them, inside the double quotes
    // of a TOML string: "species.csv" gives library = "species.csv". The name goes in as it
    // stands, so it must hold no double quote, backslash or line break. A closing parenthesis
    // followed directly by a double quote would end a raw literal early, so new text must avoid
    // that pair. In TOML a key belongs to the last table header above it, so the plot's own keys,
    // the commented transect included, have to stay above [plot.location].
    return R"(# A QUARN scenario: one or more plots, each a [[plot]] table. Comments start with '#'.
# quarn run FILE runs it; quarn check FILE reads and checks it; quarn convert FILE -o RUNFILE
# writes the run file it runs as. File names are taken from the folder of this file.

[[plot]]
name = "NorthernHardwood"      # 1 to 26 characters, no blanks
number = 2                     # plot number, 1 or more
id = 102                       # identifier every line of the record carries (default: number)
area_m2 = 1000                 # plot area, square metres
years = 150                    # years to simulate
output_interval = 10           # years between the stand outputs
log_interval = 50              # years between the traces of Log.txt
# transect = 0                 # 0: independent plots (default); other: interactive transect
note = "Mature_sugar_maple_yellow_birch"   # one word of at most 39 characters

[plot.location]
latitude_deg = 45.47           # 30.5 up to 50.5 degrees north
longitude_deg = -73.74
elevation_m = 36

[plot.site]
solar_angle_rad = 0.785398     # solar angle, radians
direct_light_fraction = 0.5
diffuse_light_fraction = 0.5
shadow_height_m = 85           # with the solar angle, sizes the simulated area
field_capacity_cm = 25         # water at field capacity, cm
wilting_point_cm = 10          # water at the wilting point, cm
soil_fertility_t_ha_yr = 4     # soil fertility, tonnes per hectare per year

[plot.climate]                 # monthly normals, January to December (or file = "normals.csv")
temperature_mean_c = [-9.7, -7.7, -2.0, 6.4, 13.4, 18.6, 21.2, 20.1, 15.5, 8.5, 2.1, -5.4]
temperature_sd_c = [3.1, 2.8, 2.3, 1.5, 1.5, 1.1, 0.9, 1.0, 1.1, 1.2, 1.5, 2.6]
precipitation_mean_cm = [7.72, 6.27, 6.91, 8.22, 8.12, 8.7, 8.93, 9.41, 8.31, 9.13, 9.64, 8.68]
precipitation_sd_cm = [3.09, 2.51, 2.76, 3.29, 3.25, 3.48, 3.57, 3.76, 3.32, 3.65, 3.86, 3.47]

[plot.species]
library = ")" + library + R"("   # one row per species (quarn species check FILE)

# A parameter of one species changed for this plot (names in English or French):
# [plot.species.override.Sugar_maple]
# GrowthRate = 120

[plot.trees]                   # initial trees: or file = "trees.csv" with columns id,species,dbh
rows = [                       # [id, species (its SpecCode or name), dbh in cm]
  [2001, "ERS", 40.1],
  [2002, "ERS", 38.4],
  [2003, "BOJ", 35.0],
  [2004, "HEG", 30.2],
  [2005, "ERR", 22.7],
  [2006, "ERS", 12.5],
]

# Options of quarn run; the command line overrides them.
# [outputs]
# directory = "out"            # every output goes here
# sqlite = "out/results.db"
# lang = "en"
# [climate]                    # a weather series or trends instead of the normals' draws
# warming = 2.0
# [management]
# intervention_file = "thinning.txt"
# rules_file = "management.toml"   # management rules (quarn run --management)
# [ensemble]
# replicates = 10
# seed = 1
)";
}

// The rows cover more species than the scenario plants: its trees use ERS, BOJ, HEG and ERR, and
// the others start without a tree. The names in the first column are the English ones, which the
// commented override in the scenario relies on: with [plot.species.override.Sugar_maple] made
// active, GrowthRate becomes 120 for that plot while the row here keeps 130.
std::string TemplateSpeciesLibrary()
{
    // Cells are matched to the header by position, so a new column needs a value in each row. A
    // row has 17 cells: the name, fifteen numbers and the SpecCode. No cell holds a comma, a
    // double quote or '#', so none needs CSV quoting. The literal starts right after its opening
    // parenthesis, which makes the '#' line the first line of the file, with no blank line before
    // it.
    return R"(# species of the plot BareGround
species,AgeMax,DbhMax,HtMax,HtShape,GrowthRate,DegdMin,DegdMax,LightClass,DroughtTol,NutriClass,CrownForm,Seeds,RegenScale,SeedZoneInf,StressMortProb,SpecCode
Yellow_birch,300,100,3000,1.0,140,900,2500,3,3,2,1,1.0,0.025,100,0.20,BOJ
White_birch,150,70,2500,1.0,170,300,2400,4,3,2,1,0.5,0.025,100,0.30,BOP
White_spruce,250,70,3000,1.0,110,300,2200,2,3,2,3,0.2,0.025,100,0.15,EPB
Red_spruce,400,70,2700,1.0,80,800,2200,1,3,3,3,0.2,0.025,100,0.10,EPR
Mountain_maple,40,15,900,1.0,150,600,2500,1,2,2,4,0.5,0.025,100,0.10,ERE
Striped_maple,100,25,1000,1.0,140,800,2700,1,2,2,4,0.5,0.025,100,0.10,ERP
Red_maple,150,80,2800,1.0,180,700,4800,2,4,3,2,1.0,0.025,100,0.15,ERR
Sugar_maple,400,100,3300,1.0,130,1000,3300,1,3,1,2,1.0,0.025,100,0.10,ERS
Black_ash,200,60,2300,1.0,120,700,2600,4,1,1,1,0.2,0.025,100,0.30,FRN
Beech,350,100,3000,1.0,100,1000,4500,1,3,2,2,1.0,0.025,100,0.10,HEG
Eastern_hemlock,600,120,3200,1.0,90,1000,3200,1,2,3,3,0.5,0.025,100,0.10,PRU
Balsam_fir,150,50,2000,1.0,120,400,2300,1,2,2,3,0.5,0.025,100,0.10,SAB
American_ash,80,25,1100,1.0,140,500,2200,4,3,2,4,0.2,0.025,100,0.30,SOA
Northern_whitecedar,400,80,1800,1.0,80,600,2400,2,2,1,3,0.2,0.025,100,0.15,THO
White_pine,450,120,4000,1.0,150,900,3300,3,4,3,3,0.2,0.025,100,0.20,PIB
Pin_cherry,40,25,1200,1.0,220,500,2600,5,4,2,1,0.5,0.025,100,0.35,PRP
Trembling_aspen,150,60,2500,1.0,200,300,3000,5,4,2,1,0.5,0.025,100,0.35,PET
Bigtooth_aspen,120,60,2500,1.0,200,1000,3000,5,4,3,1,0.5,0.025,100,0.35,PEG
Beaked_hazel,30,6,400,1.0,130,500,2500,2,3,2,4,0.5,0.025,100,0.15,COC
Hobble_bush,30,4,300,1.0,120,800,2400,1,2,2,4,0.5,0.025,100,0.10,VIL
Black_spruce,250,40,2000,1.0,80,250,2100,2,3,3,3,0.1,0.025,100,0.15,EPN
Larch,180,50,2300,1.0,160,250,2300,5,2,3,3,0.1,0.025,100,0.35,MEL
White_ash,260,90,3000,1.0,150,1100,4500,3,3,1,1,0.5,0.025,100,0.20,FRA
Red_oak,300,100,2800,1.0,140,1100,4000,3,4,2,2,0.5,0.025,100,0.20,CHR
Grey_birch,50,25,1000,1.0,180,900,2600,5,5,3,1,0.2,0.025,100,0.35,BOG
Black_cherry,200,80,2800,1.0,160,1200,5000,4,4,2,1,0.2,0.025,100,0.30,CET
Ironwood,150,30,1500,1.0,90,1000,4500,1,4,1,2,0.5,0.025,100,0.10,OSV
Silver_maple,130,100,2800,1.0,200,1200,4500,3,2,1,2,0.1,0.025,100,0.20,ERA
Jack_pine,150,40,2200,1.0,170,400,2300,5,5,3,3,0.1,0.025,100,0.35,PIG
Red_pine,300,80,3300,1.0,130,900,2600,4,5,3,3,0.1,0.025,100,0.30,PIR
Balsam_poplar,150,80,2800,1.0,200,250,2500,5,2,1,1,0.1,0.025,100,0.35,PEB
White_oak,400,100,3000,1.0,110,1300,5500,3,5,2,2,0.0,0.025,100,0.20,CHB
Bur_oak,400,100,2500,1.0,110,1000,5000,4,5,1,2,0.1,0.025,100,0.30,CHG
Black_oak,200,90,2500,1.0,130,1400,5000,4,5,3,2,0.0,0.025,100,0.30,CHN
Pin_oak,150,80,2300,1.0,140,1600,4500,4,3,2,2,0.0,0.025,100,0.30,CHP
American_basswood,200,90,3000,1.0,150,1100,3800,2,3,1,2,0.1,0.025,100,0.15,TIL
American_elm,300,120,3000,1.0,160,1000,5500,3,3,1,2,0.1,0.025,100,0.20,ORA
)";
}

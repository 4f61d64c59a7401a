// node gdal3js_read.js MODULES_DIR USGS_FILE RAW_OUT
//
// Reads a USGS DEM file with GDAL compiled to WebAssembly (the npm package
// gdal3.js, installed under MODULES_DIR/node_modules). Writes the band's
// values to RAW_OUT as ENVI raw data, north row first, and prints on
// standard output a JSON object: driver, size, geoTransform, noData, wkt,
// values (the sample type, or null when the band could not be read),
// byteOrder and errors. GDAL's own messages go to standard error.

const fs = require('fs');
const path = require('path');

async function main() {
    const [modulesDir, file, rawOut] = process.argv.slice(2);
    const init = require(require.resolve('gdal3.js/node', { paths: [modulesDir] }));
    // gdal3.js takes its data folder relative to the working directory.
    const data = path.relative(process.cwd(), path.join(modulesDir, 'node_modules', 'gdal3.js', 'dist', 'package'));
    const Gdal = await init({ path: data, useWorker: false });
    const result = { errors: [], values: null };
    const text = (e) => (e && e.message) || (typeof e === 'object' ? JSON.stringify(e) : String(e));
    // A file that no driver opens rejects with a list of errors.
    const opened = await Gdal.open(file).catch((errors) => ({ datasets: [], errors: [].concat(errors) }));
    result.errors.push(...opened.errors.map(text).filter((e) => e));
    const ds = opened.datasets[0];
    if (!ds) {
        process.stdout.write(JSON.stringify(result));
        return;
    }
    const info = await Gdal.gdalinfo(ds, ['-json']);
    result.driver = info.driverShortName;
    result.size = info.size;
    result.geoTransform = info.geoTransform;
    result.wkt = info.coordinateSystem ? info.coordinateSystem.wkt : '';
    const band = info.bands[0];
    result.noData = band.noDataValue === undefined ? null : band.noDataValue;
    const type = band.type === 'Int16' ? 'Int16' : 'Float64';
    try {
        const out = await Gdal.gdal_translate(ds, ['-of', 'ENVI', '-ot', type]);
        fs.writeFileSync(rawOut, await Gdal.getFileBytes(out.local));
        const header = out.all.find((f) => f.local.endsWith('.hdr'));
        const text = Buffer.from(await Gdal.getFileBytes(header.local)).toString();
        const order = /byte order\s*=\s*(\d)/.exec(text);
        result.byteOrder = order ? Number(order[1]) : 0;
        result.values = type;
    } catch (e) {
        result.errors.push(text(e));
    }
    Gdal.close(ds);
    process.stdout.write(JSON.stringify(result));
}

main().catch((e) => {
    process.stderr.write(String((e && e.stack) || e) + '\n');
    process.exit(1);
});

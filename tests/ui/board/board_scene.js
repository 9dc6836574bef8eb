.pragma library

// What the board screen tests share.

// A saved board text: one channel per entry, given as a sound id (volume 0.5) or as a
// [sound id, volume] pair.
function channelsJson(channels) {
    return JSON.stringify(channels.map((channel, i) => {
        const pair = Array.isArray(channel) ? channel : [channel, 0.5]
        return { id: "00000000-0000-4000-8000-00000000000" + i, soundId: pair[0], volume: pair[1] }
    }))
}

// The strips in the board's "strips" row, left to right, once the row has placed them.
function stripsIn(row) {
    row.forceLayout()
    const found = []
    for (let i = 0; i < row.children.length; ++i) {
        if (row.children[i].channelId !== undefined)
            found.push(row.children[i])
    }
    return found.sort((a, b) => a.x - b.x)
}
